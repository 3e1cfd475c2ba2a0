// The readers of attached files that need a library: PDF and images (through the module of
// DocumentLibraries) and Office documents (zip archives of XML).
#include "AttachmentText.h"
#include "Intelligence/BoundedZip.h"
#include "Intelligence/DocumentLibraries.h"
#include "Intelligence/TextCollector.h"
#include "Support/ProgramModule.h"

#include <QFile>
#include <QLoggingCategory>
#include <QXmlStreamReader>
#include <algorithm>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Q_LOGGING_CATEGORY(lcDocuments, "veskara.documents")

namespace intelligence {

namespace {

const QString drawingNamespace = QStringLiteral("http://schemas.openxmlformats.org/drawingml/2006/main");
const QString wordNamespace = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");
const QString odfTextNamespace = QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:text:1.0");

// Image files are read whole; larger ones are not recognised.
constexpr qint64 maxImageBytes = 256ll << 20;

// The PDF and OCR readers, opened with the first file that needs them; nothing when their module
// is missing (the reason goes to the log: such a file then has no text, as an unreadable one).
DocumentLibraries* libraries() {
    const support::ProgramModule::Opened opened =
        support::ProgramModule::open(documentLibrariesModule, documentLibrariesEntry);
    if (!opened.entry) {
        qCWarning(lcDocuments, "%s", qPrintable(opened.problem));
        return nullptr;
    }
    return reinterpret_cast<DocumentLibrariesEntry>(opened.entry)();
}

// Opens `file` on the given path only when it is a regular file; a link, a device or a pipe put in
// its place is never opened for reading.
bool openRegular(const QString& path, QFile& file, qint64 maxSize) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSize ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

std::optional<QByteArray> imageBytes(const QString& path) {
    QFile file;
    if (!openRegular(path, file, maxImageBytes)) return std::nullopt;
    QByteArray bytes = file.read(maxImageBytes);
    if (file.error() != QFileDevice::NoError || bytes.isEmpty()) return std::nullopt;
    return bytes;
}

// The number a slide's name carries: all its numerals read as one decimal number; 0 when they do
// not form one.
qint64 slideNumber(const QString& name) {
    QString numerals;
    for (const QChar ch : name) {
        if (ch.isNumber()) numerals += ch;
    }
    bool ok = false;
    const qint64 number = numerals.toLongLong(&ok);
    if (!ok) return 0;
    for (const QChar ch : numerals) {
        if (ch < u'0' || ch > u'9') return 0;
    }
    return number;
}

// The text runs (a:t) of a slide, in order. A damaged slide gives the runs before the damage.
QStringList slideRuns(const QByteArray& xml) {
    QXmlStreamReader reader(xml);
    QStringList runs;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement) continue;
        if (reader.name() == QLatin1String("t") && reader.namespaceUri() == drawingNamespace)
            runs.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
    }
    return runs;
}

// The paragraphs of a Word body (w:p with w:t, w:tab, w:br) or an OpenDocument text (text:p and
// text:h with text:s, text:tab, text:line-break), one per line; text outside a paragraph does not
// count. Space elements are counted as they expand: reading stops once the cut is reached.
QString paragraphs(const QByteArray& xml, bool word) {
    const QString& ns = word ? wordNamespace : odfTextNamespace;
    QXmlStreamReader reader(xml);
    TextCollector text(AttachmentText::maxCharacters);
    int depth = 0; // paragraphs open around the reader
    while (!reader.atEnd() && !text.full()) {
        const auto token = reader.readNext();
        if (token == QXmlStreamReader::StartElement && reader.namespaceUri() == ns) {
            const auto name = reader.name();
            if (word ? name == QLatin1String("p")
                     : (name == QLatin1String("p") || name == QLatin1String("h"))) {
                ++depth;
            } else if (depth == 0) {
                continue;
            } else if (word && name == QLatin1String("t")) {
                text.append(reader.readElementText(QXmlStreamReader::IncludeChildElements));
            } else if (name == QLatin1String("tab")) {
                text.append(u"\t");
            } else if (word ? (name == QLatin1String("br") || name == QLatin1String("cr"))
                            : name == QLatin1String("line-break")) {
                text.lineBreak();
            } else if (!word && name == QLatin1String("s")) {
                const int count = reader.attributes().value(ns, QStringLiteral("c")).toInt();
                text.appendRepeated(QLatin1Char(' '), std::clamp(count, 1, 1000));
            }
        } else if (token == QXmlStreamReader::EndElement && reader.namespaceUri() == ns &&
                   (reader.name() == QLatin1String("p") || (!word && reader.name() == QLatin1String("h")))) {
            if (depth > 0 && --depth == 0) text.lineBreak();
        } else if (token == QXmlStreamReader::Characters && !word && depth > 0) {
            text.append(reader.text());
        }
    }
    return text.text();
}

} // namespace

std::optional<QString> AttachmentText::pdf(const QString& path, const ReadBudget* budget) {
    QFile file;
    if (!openRegular(path, file, std::numeric_limits<qint64>::max())) return std::nullopt;
    DocumentLibraries* readers = libraries();
    if (!readers) return std::nullopt;
    // Pages are read only until their text reaches the cut. A file of countless empty pages would
    // be read for minutes: the pages and the time are bounded.
    TextCollector text(maxCharacters);
    bool first = true;
    const bool opened = readers->pdfPages(file, maxPdfPages, [&](const QString& page) {
        if (!std::exchange(first, false)) text.lineBreak();
        text.append(page);
        return !text.full() && !(budget && budget->spent());
    });
    if (!opened) return std::nullopt;
    return text.text();
}

std::optional<QString> AttachmentText::recognize(const QString& path) {
    const auto bytes = imageBytes(path);
    if (!bytes) return std::nullopt;
    DocumentLibraries* readers = libraries();
    if (!readers) return std::nullopt;
    const std::optional<QStringList> lines = readers->recognize(*bytes, maxImagePixels);
    if (!lines) return std::nullopt;
    return lines->join(QLatin1Char('\n'));
}

std::optional<QString> AttachmentText::slides(const QString& path) {
    auto archive = BoundedZip::open(path);
    if (!archive) return std::nullopt;
    QStringList names;
    for (const QString& name : archive->names()) {
        if (name.startsWith(QLatin1String("ppt/slides/slide")) && name.endsWith(QLatin1String(".xml")))
            names.append(name);
    }
    std::stable_sort(names.begin(), names.end(),
                     [](const QString& a, const QString& b) { return slideNumber(a) < slideNumber(b); });
    TextCollector text(maxCharacters);
    bool any = false;
    try {
        for (qsizetype position = 0; position < names.size() && !text.full(); ++position) {
            const auto xml = archive->read(names.at(position));
            if (!xml) continue;
            const QStringList runs = slideRuns(*xml);
            if (runs.isEmpty()) continue;
            if (any) text.lineBreak();
            text.append(QStringLiteral("Folie %1: ").arg(position + 1) + runs.join(QLatin1Char(' ')));
            any = true;
        }
    } catch (const BoundedZip::LimitExceeded&) {
        return std::nullopt;
    }
    if (!any) return std::nullopt;
    return text.text();
}

std::optional<QString> AttachmentText::document(const QString& path) {
    auto archive = BoundedZip::open(path);
    if (!archive) {
        // Not an archive: plain UTF-8 text, unless it is rich text or markup, which is not read.
        const auto text = utf8File(path);
        if (!text) return std::nullopt;
        const QString start = text->left(64).trimmed();
        if (start.startsWith(QLatin1String("{\\rtf")) || start.startsWith(QLatin1Char('<')) ||
            text->contains(QChar(0)))
            return std::nullopt;
        return text;
    }
    try {
        if (archive->contains(QStringLiteral("word/document.xml"))) {
            const auto xml = archive->read(QStringLiteral("word/document.xml"));
            return xml ? std::optional<QString>(paragraphs(*xml, true)) : std::nullopt;
        }
        if (archive->contains(QStringLiteral("content.xml"))) {
            const auto type = archive->read(QStringLiteral("mimetype"));
            if (!type || !type->startsWith("application/vnd.oasis.opendocument.")) return std::nullopt;
            const auto xml = archive->read(QStringLiteral("content.xml"));
            return xml ? std::optional<QString>(paragraphs(*xml, false)) : std::nullopt;
        }
    } catch (const BoundedZip::LimitExceeded&) {
    }
    return std::nullopt;
}

} // namespace intelligence
