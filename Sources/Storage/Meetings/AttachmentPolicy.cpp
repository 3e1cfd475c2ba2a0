/*
 * Decides for a batch of files which may join a meeting and words the reason for each refusal. A
 * name is reduced to its extension, which is looked up in the allowed set; only then do the file's
 * size and the room left in the meeting count. The media set never permits anything, it merely
 * selects a different sentence. Apart from the two constant sets there is no shared state.
 */
#include "Storage/Meetings/AttachmentPolicy.h"

#include <QCoreApplication>

namespace storage {

namespace {

// Audio and video go through "Datei transkribieren …" as a meeting of their own; only used to word
// the refusal.
const QSet<QString>& mediaExtensions() {
    static const QSet<QString> set{
        QStringLiteral("mp3"),  QStringLiteral("m4a"),  QStringLiteral("wav"), QStringLiteral("aac"),
        QStringLiteral("aiff"), QStringLiteral("aif"),  QStringLiteral("caf"), QStringLiteral("flac"),
        QStringLiteral("ogg"),  QStringLiteral("opus"), QStringLiteral("mp4"), QStringLiteral("mov"),
        QStringLiteral("m4v"),  QStringLiteral("avi"),  QStringLiteral("mkv"), QStringLiteral("webm")};
    return set;
}

} // namespace

// Entries must be lower case, because extension() lower-cases what is looked up here.
const QSet<QString>& AttachmentPolicy::allowedExtensions() {
    // A function-local static is built once, thread-safely, on first use.
    static const QSet<QString> set{
        QStringLiteral("pdf"),  QStringLiteral("doc"),  QStringLiteral("docx"),  QStringLiteral("xls"),
        QStringLiteral("xlsx"), QStringLiteral("ppt"),  QStringLiteral("pptx"),  QStringLiteral("odt"),
        QStringLiteral("ods"),  QStringLiteral("odp"),  QStringLiteral("rtf"),   QStringLiteral("txt"),
        QStringLiteral("csv"),  QStringLiteral("md"),   QStringLiteral("pages"), QStringLiteral("numbers"),
        QStringLiteral("key"),  QStringLiteral("png"),  QStringLiteral("jpg"),   QStringLiteral("jpeg"),
        QStringLiteral("gif"),  QStringLiteral("webp"), QStringLiteral("heic"),  QStringLiteral("heif"),
        QStringLiteral("tif"),  QStringLiteral("tiff"), QStringLiteral("zip")};
    return set;
}

QString AttachmentPolicy::extension(const QString& name) {
    qsizetype end = name.size();
    // Trailing slashes are ignored, so "a/b.PDF/" gives "pdf"; a lone "/" is kept.
    while (end > 1 && name[end - 1] == QLatin1Char('/'))
        --end;
    const qsizetype start = name.lastIndexOf(QLatin1Char('/'), end - 1) + 1;
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'), end - 1);
    // Covers both a missing dot (-1) and a dot in a folder name: in "v1.2/notes" the dot at 2 lies
    // before the component's start at 5. A leading dot does count, so ".pdf" gives "pdf".
    if (dot < start) return {};
    return name.mid(dot + 1, end - dot - 1).toLower();
}

AttachmentPolicy::Result AttachmentPolicy::check(const QList<File>& files, qint64 meetingBytes) {
    Result result;
    qint64 total = meetingBytes;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const File& file = files[i];
        const QString ext = extension(file.name);
        const qint64 bytes = std::max<qint64>(file.bytes, 0);
        if (!allowedExtensions().contains(ext))
            result.problems.append(Problem::typeNotAllowed(file.name, mediaExtensions().contains(ext)));
        else if (bytes > maxFileBytes)
            result.problems.append(Problem::tooLarge(file.name));
        else if (bytes > maxMeetingBytes - total) // total + bytes > max, without overflow
            result.problems.append(Problem::meetingFull(file.name));
        else {
            result.accepted.append(int(i));
            total += bytes;
        }
    }
    return result;
}

QString AttachmentPolicy::Problem::message() const {
    // The limits are written out in the sentences below, so a change to maxFileBytes or
    // maxMeetingBytes needs a change there too. The German text is also the key of the translation
    // lookup, which is why the name is filled in only afterwards.
    switch (kind) {
    case Kind::typeNotAllowed:
        if (media)
            return QCoreApplication::translate("storage",
                                               "„%1“ ist Audio oder Video. Das kommt über „Datei "
                                               "transkribieren …“ als eigenes Meeting, nicht als Anhang.")
                .arg(name);
        return QCoreApplication::translate("storage", "„%1“ lässt sich nicht anhängen. Möglich sind "
                                                      "Dokumente, Folien, Tabellen, PDFs, Bilder und zip.")
            .arg(name);
    case Kind::tooLarge:
        return QCoreApplication::translate("storage", "„%1“ ist größer als 100 MB.").arg(name);
    case Kind::meetingFull:
        return QCoreApplication::translate(
                   "storage",
                   "„%1“ passt nicht mehr dazu: Ein Meeting nimmt zusammen höchstens 250 MB an Anhängen.")
            .arg(name);
    }
    // Reached only if `kind` holds a value outside the enumerators.
    return {};
}

} // namespace storage
