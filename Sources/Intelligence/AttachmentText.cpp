#include "AttachmentText.h"

#include "Intelligence/BoundedZip.h"
#include "Intelligence/StrictUtf8.h"
#include "Support/Graphemes.h"
#include "Support/Lines.h"
#include "Support/Regex.h"
#include "Support/TextTrimming.h"

#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QThreadPool>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace intelligence {

namespace {

const QStringList textExtensions{"txt", "md", "markdown", "csv", "json", "xml", "log"};
const QStringList imageExtensions{"png", "jpg", "jpeg", "heic", "tif", "tiff", "gif", "bmp", "webp"};

// The file's first `limit` bytes, read through a descriptor that follows no link and opens no
// device or pipe; nothing when it cannot be read.
std::optional<QByteArray> regularFileBytes(const QString& path, qint64 limit) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    QFile file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return bytes;
}

bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<QString> AttachmentText::utf8File(const QString& path) {
    auto bytes = regularFileBytes(path, maxTextBytes + 1);
    if (!bytes) return std::nullopt;
    if (bytes->size() > maxTextBytes) {
        // A longer file is read as far as the limit, ending before a character cut in half.
        bytes->truncate(maxTextBytes);
        qsizetype end = bytes->size();
        for (int back = 0; back < 4 && end > 0 && (uchar(bytes->at(end - 1)) & 0xC0) == 0x80; ++back)
            --end;
        if (end > 0 && uchar(bytes->at(end - 1)) >= 0xC0) --end;
        bytes->truncate(end);
    }
    auto text = strictUtf8(*bytes);
    // A byte order mark is no content.
    if (text && text->startsWith(QChar(0xFEFF))) text->remove(0, 1);
    return text;
}

QString AttachmentText::clean(const QString& text) {
    static const auto blankLines = support::Regex::make(QStringLiteral("\n{3,}"));
    QString spaced = text;
    spaced.replace(QChar(0x00A0), QLatin1Char(' '));
    QStringList lines = support::splitLines(spaced);
    for (QString& line : lines)
        line = support::trimmedBlanks(line);
    return blankLines->replaceAll(lines.join(QLatin1Char('\n')), QStringLiteral("\n\n")).trimmed();
}

ReadBudget::ReadBudget(const support::Clock& clock, std::chrono::milliseconds time)
    : clock_(clock), end_(clock.monotonic() + time) {}

bool ReadBudget::spent() const {
    return cancelled_ || clock_.monotonic() >= end_;
}

std::optional<QString> AttachmentText::read(const QString& path, const ReadBudget* budget) {
    if (!isRegularFile(path)) return std::nullopt;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();

    std::optional<QString> text;
    if (extension == QLatin1String("pdf"))
        text = pdf(path, budget);
    else if (textExtensions.contains(extension))
        text = utf8File(path);
    else if (imageExtensions.contains(extension))
        text = recognize(path);
    else if (extension == QLatin1String("pptx"))
        text = slides(path);
    else
        text = document(path);
    if (!text || (budget && budget->cancelled())) return std::nullopt;

    const QString cleaned = clean(*text);
    if (cleaned.isEmpty()) return std::nullopt;
    const QList<qsizetype> boundaries = support::graphemeBoundaries(cleaned);
    return boundaries.size() - 1 > maxCharacters ? cleaned.left(boundaries.at(maxCharacters)) : cleaned;
}

QFuture<std::optional<QString>> AttachmentText::readInBackground(const QString& path) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        promise->addResult(read(path));
        promise->finish();
    });
    return future;
}

} // namespace intelligence
