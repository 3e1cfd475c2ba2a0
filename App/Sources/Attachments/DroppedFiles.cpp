/*
 * Turns the QMimeData of a drop into file paths, in two stages. localFiles looks for paths in the
 * URL list, then in the desktop-specific lists, then in plain text, and the first source that
 * gives a file ends the search. If none does, urls takes the one format promisedType picks and
 * writes its bytes as a new file in a folder of its own. accepts asks the same two questions
 * without writing anything. Nothing is kept between calls except lookup tables that are built
 * once.
 */
#include "App/Sources/Attachments/DroppedFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QUrl>
#include <QUuid>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace attachments {

namespace {

const QMimeDatabase& mimeTypes() {
    static const QMimeDatabase types;
    return types;
}

// The listed names are compared without regard to case, the "x-special/" prefix exactly. That
// prefix also covers gnomeCopiedFilesType, so a copied-files list in which localFiles found
// nothing is not handed over as a file.
bool isLinkType(const QString& type) {
    static const QStringList links{QStringLiteral("text/uri-list"), QStringLiteral("text/x-moz-url"),
                                   QStringLiteral("_NETSCAPE_URL"), QStringLiteral("text/x-uri"),
                                   QStringLiteral("application/x-mozilla-url")};
    return links.contains(type, Qt::CaseInsensitive) || type.startsWith(QLatin1String("x-special/"));
}

// The path must not exist yet: O_EXCL makes open fail on an existing file or symbolic link instead
// of overwriting it. A file that could not be written completely is removed again.
bool writeNew(const QString& path, const QByteArray& bytes) {
    const int out = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                           0600);
    if (out < 0) return false;
    qsizetype written = 0;
    // write may take fewer bytes than asked. If 4 of 10 go out, the next turn starts at offset 4
    // with 6 left.
    while (written < bytes.size()) {
        const ssize_t put = ::write(out, bytes.constData() + written, size_t(bytes.size() - written));
        if (put < 0) {
            if (errno == EINTR) continue;
            break;
        }
        written += put;
    }
    // close can be the first call to report a failed write, so its result counts as much as the
    // byte count.
    const bool closed = ::close(out) == 0;
    if (written != bytes.size() || !closed) {
        ::unlink(QFile::encodeName(path).constData());
        return false;
    }
    return true;
}

} // namespace

QStringList DroppedFiles::localFiles(const QMimeData* data) {
    QStringList files;
    if (!data) return files;
    // Drops web URLs and repeats; a path keeps the position of its first appearance.
    const auto add = [&files](const QUrl& url) {
        if (url.isLocalFile() && !url.toLocalFile().isEmpty() && !files.contains(url.toLocalFile()))
            files << url.toLocalFile();
    };
    if (data->hasUrls())
        for (const QUrl& url : data->urls())
            add(url);
    if (!files.isEmpty()) return files;
    // KDE's own list, and GNOME's copied files ("copy" or "cut", then one URL a line).
    for (const QString& type : {kdeUriListType, gnomeCopiedFilesType}) {
        if (!data->hasFormat(type)) continue;
        const QList<QByteArray> lines = data->data(type).split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith('#') || (type == gnomeCopiedFilesType && i == 0)) continue;
            add(QUrl::fromEncoded(line));
        }
        if (!files.isEmpty()) return files;
    }
    // Paths as text (a terminal, an editor's file list): only when every line names an existing
    // file or folder by its absolute path or file URL; anything else is a text selection.
    if (data->hasFormat(QStringLiteral("text/plain"))) {
        QStringList named;
        for (const QString& raw : QString::fromUtf8(data->data(QStringLiteral("text/plain"))).split(QLatin1Char('\n'))) {
            const QString line = raw.trimmed();
            if (line.isEmpty()) continue;
            const QString path = line.startsWith(QLatin1String("file:")) ? QUrl(line).toLocalFile() : line;
            // `files` is still empty here, so one line that is no existing path rejects the whole
            // text: "/tmp" followed by "hello" gives nothing.
            if (!path.startsWith(QLatin1Char('/')) || !QFileInfo::exists(path)) return files;
            if (!named.contains(path)) named << path;
        }
        files = named;
    }
    return files;
}

QString DroppedFiles::suggestedName(const QMimeData* data) {
    if (!data || !data->hasFormat(suggestedNameType)) return {};
    QString name = QString::fromUtf8(data->data(suggestedNameType)).trimmed();
    // Without a slash lastIndexOf gives -1 and mid(0) keeps the whole name; "a/b.png" becomes
    // "b.png", and "a/" becomes empty.
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name.remove(QChar(0));
    // Tested after the null characters are gone, since removing one could leave exactly "..".
    if (name == QLatin1String(".") || name == QLatin1String("..")) return {};
    return name;
}

// The first format that passes wins, in the order formats() lists them.
std::optional<QString> DroppedFiles::promisedType(const QMimeData* data) {
    if (!data) return std::nullopt;
    const bool named = !suggestedName(data).isEmpty();
    for (const QString& format : data->formats()) {
        if (isLinkType(format) || format == suggestedNameType || format.startsWith(QLatin1String("application/x-qt")))
            continue;
        const QMimeType type = mimeTypes().mimeTypeForName(format);
        if (!type.isValid()) continue;
        if (type.inherits(QStringLiteral("text/uri-list"))) continue;
        // Dragged text (plain, rich or HTML) is a selection unless the drop names it.
        if (format.startsWith(QLatin1String("text/")) && !named) continue;
        // Returns the name as the drop offers it, not the database's own name for the type,
        // because urls passes it back to data().
        return format;
    }
    return std::nullopt;
}

bool DroppedFiles::accepts(const QMimeData* data) {
    return !localFiles(data).isEmpty() || promisedType(data).has_value();
}

QString DroppedFiles::promisedName(const QString& suggested, const QString& type) {
    const QString suffix = mimeTypes().mimeTypeForName(type).preferredSuffix();
    const QString base = suggested.isEmpty() ? QStringLiteral("Anhang") : suggested;
    // "Foto" with image/png becomes "Foto.png"; a type without a preferred suffix leaves the base
    // as it is.
    return suffix.isEmpty() ? base : base + QLatin1Char('.') + suffix;
}

QStringList DroppedFiles::urls(const QMimeData* data, const QString& temporaryFolder) {
    const QStringList local = localFiles(data);
    if (!local.isEmpty()) return local;
    const auto type = promisedType(data);
    // A null `data` ends here as well, because promisedType gives nothing for it; below this line
    // it is dereferenced.
    if (!type || temporaryFolder.isEmpty()) return {};
    const QByteArray bytes = data->data(*type);
    if (bytes.isEmpty() || bytes.size() > maxDataBytes) return {};
    const QString folder =
        temporaryFolder + QStringLiteral("/veskara-drop-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // mkdir creates one level and fails on an existing folder, so `temporaryFolder` must exist
    // already. The new folder is empty and open to the owner alone, so the file can keep its name
    // without clashing.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0) return {};
    const QString path = folder + QLatin1Char('/') + promisedName(suggestedName(data), *type);
    if (!writeNew(path, bytes)) return {};
    return {path};
}

} // namespace attachments
