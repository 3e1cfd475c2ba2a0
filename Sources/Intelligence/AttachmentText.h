#pragma once

#include "Support/Clock.h"

#include <QFuture>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

namespace intelligence {

// How long one file's reading may go on: until its time on `clock` is over or someone gives it up
// (the attachment was removed). A reader checks between pages and stops with what it has.
// cancel() and spent() from any thread.
class ReadBudget {
public:
    static constexpr std::chrono::milliseconds defaultTime{30'000};

    explicit ReadBudget(const support::Clock& clock = support::Clock::system(),
                        std::chrono::milliseconds time = defaultTime);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    bool spent() const;

private:
    const support::Clock& clock_;
    std::chrono::nanoseconds end_;
    std::atomic_bool cancelled_{false};
};

// The plain text of a file the user attached to a meeting, for the chat and the summaries. The
// kind of file is decided by the extension alone: PDF (poppler), UTF-8 text, images (tesseract OCR,
// German then English), PowerPoint slides; any other file is read as a word-processor document
// (Word or OpenDocument) when it is one, or as plain UTF-8 text when it is neither a zip archive nor
// markup. Every reader's text is cleaned and cut to `maxCharacters`. Nothing is reported: a file
// whose text cannot be had has none. Only the given file is read (links are not followed, archives
// are opened with limits, nothing is fetched). Stateless.
struct AttachmentText {
    AttachmentText() = delete;

    // User-perceived characters.
    static constexpr qsizetype maxCharacters = 60000;
    // Text files are read up to this many bytes.
    static constexpr qint64 maxTextBytes = 64ll << 20;
    // Images with more pixels are not recognised.
    static constexpr qint64 maxImagePixels = 64'000'000;
    // PDF pages read at most, text or not: pages without text cost time and give nothing.
    static constexpr int maxPdfPages = 2000;

    // Synchronous: the cleaned text (at most maxCharacters), or nothing. Any thread; it can take
    // seconds (OCR), so not the application thread.
    // With a budget, a PDF stops between pages once it is spent; a cancelled budget gives nothing.
    static std::optional<QString> read(const QString& path, const ReadBudget* budget = nullptr);
    // The same on a worker thread of the global pool; continue with QFuture::then(context, ...).
    static QFuture<std::optional<QString>> readInBackground(const QString& path);

    // ---- The readers and the cleaning step, public for the tests ----
    static std::optional<QString> pdf(const QString& path, const ReadBudget* budget = nullptr);
    static std::optional<QString> utf8File(const QString& path);
    // One line per recognised text line.
    static std::optional<QString> recognize(const QString& path);
    // One line "Folie <position>: <runs joined by blanks>" per slide with text, slides in the order
    // of the numbers in their names.
    static std::optional<QString> slides(const QString& path);
    // A Word (word/document.xml) or OpenDocument (content.xml) file, one line per paragraph.
    static std::optional<QString> document(const QString& path);
    // No-break spaces as spaces, lines trimmed of blanks, at most one empty line in a row, the whole
    // trimmed.
    static QString clean(const QString& text);
};

} // namespace intelligence
