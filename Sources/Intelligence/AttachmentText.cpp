#include "AttachmentText.h"

#include "Intelligence/BoundedZip.h"
#include "Intelligence/StrictUtf8.h"
#include "Intelligence/TextCollector.h"
#include "Support/Graphemes.h"
#include "Support/TextTrimming.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPromise>
#include <QThreadPool>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace intelligence {

namespace {

const QStringList textExtensions{"txt", "md", "markdown", "csv", "json", "xml", "log"};
const QStringList imageExtensions{"png", "jpg", "jpeg", "heic", "tif", "tiff", "gif", "bmp", "webp"};

// A text file is read in pieces of this size.
constexpr qsizetype pieceBytes = 64 << 10;

// The length of the well-formed UTF-8 at the start of `bytes` that ends before a sequence cut off
// at the end; -1 when the bytes are no UTF-8 there.
qsizetype wholeSequences(QByteArrayView bytes) {
    qsizetype end = bytes.size();
    // At most three bytes of the last sequence can be missing its rest.
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const uchar b = uchar(bytes.at(bytes.size() - back));
        if ((b & 0xC0) == 0x80) continue;
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        if (length > back) end = bytes.size() - back;
        break;
    }
    return isStrictUtf8(bytes.first(end)) ? end : -1;
}

bool isRegularFile(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

std::optional<QString> AttachmentText::utf8File(const QString& path, const ReadBudget& budget) {
    return textFile(path, budget).text;
}

AttachmentText::TextFile AttachmentText::textFile(const QString& path, const ReadBudget& budget) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};
    QFile file;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    // Only what the cut can show is decoded and kept; the rest of the file (as far as the limit)
    // is still checked to be UTF-8, piece by piece.
    TextCollector text(maxCharacters);
    TextFile result;
    QByteArray carried; // the start of a sequence that the piece before cut off
    qint64 left = maxTextBytes;
    bool first = true;
    bool stopped = false;
    while (left > 0) {
        if (budget.spent()) {
            stopped = true;
            budget.stopped(ReadBudget::Stop::time);
            break;
        }
        QByteArray piece = carried + file.read(std::min<qint64>(pieceBytes, left));
        if (file.error() != QFileDevice::NoError) return {};
        const qsizetype fresh = piece.size() - carried.size();
        if (fresh == 0) break;
        left -= fresh;
        const qsizetype whole = wholeSequences(piece);
        if (whole < 0) return {};
        carried = piece.mid(whole);
        piece.truncate(whole);
        result.hasNul = result.hasNul || piece.contains('\0');
        if (text.full()) continue;
        QString decoded = QString::fromUtf8(piece);
        // A byte order mark is no content.
        if (std::exchange(first, false) && decoded.startsWith(QChar(0xFEFF))) decoded.remove(0, 1);
        text.append(decoded);
    }
    // A sequence cut off by the end of the file is no UTF-8; one cut off by the limit is dropped.
    if (!carried.isEmpty() && left > 0 && !stopped) return {};
    result.text = text.text();
    return result;
}

ReadBudget::ReadBudget(const support::Clock& clock, std::chrono::milliseconds time, qint64 memory)
    : clock_(clock), end_(clock.monotonic() + time), memory_(memory) {}

bool ReadBudget::spent() const {
    return cancelled_ || clock_.monotonic() >= end_;
}

std::optional<QString> AttachmentText::read(const QString& path, const ReadBudget* given) {
    if (!isRegularFile(path)) return std::nullopt;
    const ReadBudget fallback;
    const ReadBudget& budget = given ? *given : fallback;
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : name.mid(dot + 1).toLower();

    std::optional<QString> text;
    if (extension == QLatin1String("pdf"))
        text = pdf(path, budget);
    else if (textExtensions.contains(extension))
        text = utf8File(path, budget);
    else if (imageExtensions.contains(extension))
        text = recognize(path, budget);
    else if (extension == QLatin1String("pptx"))
        text = slides(path, budget);
    else
        text = document(path, budget);
    if (!text || budget.cancelled()) return std::nullopt;

    const QString cleaned = clean(*text);
    if (cleaned.isEmpty()) return std::nullopt;
    const ReadBudget::Stop why = budget.stop();
    if (why == ReadBudget::Stop::none) return cleaned.left(support::prefixWithin(cleaned, maxCharacters));
    // The word that the rest is missing survives the cut.
    const QString marker = partialMarker(why);
    const qsizetype room = maxCharacters - marker.size() - 2;
    return cleaned.left(support::prefixWithin(cleaned, room)).trimmed() + QStringLiteral("\n\n") + marker;
}

QString AttachmentText::partialMarker(ReadBudget::Stop why) {
    if (why == ReadBudget::Stop::pages)
        return QCoreApplication::translate("Intelligence", "[Unvollständig: Nur die ersten %1 Seiten sind gelesen.]")
            .arg(QLocale(QLocale::German).toString(maxPdfPages));
    return QCoreApplication::translate("Intelligence",
                                       "[Unvollständig: Die Zeit zum Lesen war um, der Rest der Datei fehlt.]");
}

bool AttachmentText::isPartial(const QString& text) {
    const qsizetype last = text.lastIndexOf(QLatin1Char('\n'));
    return QStringView(text).sliced(last + 1).startsWith(u"[Unvollständig");
}

QFuture<std::optional<QString>> AttachmentText::readInBackground(const QString& path) {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, path] {
        std::optional<QString> text;
        try {
            text = read(path);
        } catch (...) {
        }
        promise->addResult(std::move(text));
        promise->finish();
    });
    return future;
}

} // namespace intelligence
