#pragma once

#include "Support/Clock.h"

#include <QFuture>
#include <QString>
#include <atomic>
#include <chrono>
#include <optional>

namespace intelligence {

// How long one file's reading may go on and how much memory its reader may take: until its time
// on `clock` is over or someone gives it up (the attachment was removed, the application quits).
// The PDF, image and Office readers run in a process of their own, within the memory, that is
// ended at once then, inside a page or an image as well; the text reader checks between pieces. A reading stops with what it
// has, and the reader notes why (stopped()), so that the text says it is partial. cancel(),
// spent() and stop() from any thread.
class ReadBudget {
public:
    // Why a reading ended before the file's end: its time was over, or the file has more pages
    // than are read.
    enum class Stop { none, time, pages };

    static constexpr std::chrono::milliseconds defaultTime{30'000};
    static constexpr qint64 defaultMemory = 1ll << 30;

    explicit ReadBudget(const support::Clock& clock = support::Clock::system(),
                        std::chrono::milliseconds time = defaultTime, qint64 memory = defaultMemory);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    bool spent() const;
    // The most memory (heap and private mappings) the reader's process may take, in bytes.
    qint64 memory() const { return memory_; }
    // Set by the reader, which holds the budget as given (const); the first reason stays.
    void stopped(Stop why) const {
        Stop none = Stop::none;
        stop_.compare_exchange_strong(none, why);
    }
    Stop stop() const { return stop_; }

private:
    const support::Clock& clock_;
    std::chrono::nanoseconds end_;
    qint64 memory_;
    std::atomic_bool cancelled_{false};
    mutable std::atomic<Stop> stop_{Stop::none};
};

// The plain text of a file the user attached to a meeting, for the chat and the summaries. The
// kind of file is decided by the extension alone: PDF (poppler), UTF-8 text, images (tesseract OCR,
// German then English), PowerPoint slides; any other file is read as a word-processor document
// (Word or OpenDocument) when it is one, or as plain UTF-8 text when it is neither a zip archive nor
// markup. Every reader's text is cleaned and cut to `maxCharacters`; a reader keeps only what the
// cut can show and stops there. Nothing is reported: a file
// whose text cannot be had has none. Only the given file is read (links are not followed, archives
// are opened with limits, nothing is fetched). Stateless.
struct AttachmentText {
    AttachmentText() = delete;

    // UTF-16 units, as the text is stored and sent; the cut ends on a character's boundary where
    // one lies within it and never inside a code point.
    static constexpr qsizetype maxCharacters = 60000;
    // Text files are read up to this many bytes.
    static constexpr qint64 maxTextBytes = 64ll << 20;
    // Images with more pixels are not recognised.
    static constexpr qint64 maxImagePixels = 64'000'000;
    // PDF pages read at most, text or not: pages without text cost time and give nothing.
    static constexpr int maxPdfPages = 2000;

    // Synchronous: the cleaned text (at most maxCharacters), or nothing. Any thread; it can take
    // seconds (OCR), so not the application thread. Within `budget` (without one, within the
    // default time and memory): a spent budget stops the reader with the text it has, which then
    // ends in a line of partialMarker(); so does a PDF with more pages than maxPdfPages. A
    // cancelled budget gives nothing, and so does a reader program that ended otherwise than by
    // itself with success (killed, crashed, out of memory), whatever it wrote before.
    static std::optional<QString> read(const QString& path, const ReadBudget* budget = nullptr);
    // The same on a worker thread of the global pool; continue with QFuture::then(context, ...).
    // Whatever the reading throws ends it without text, never the thread.
    static QFuture<std::optional<QString>> readInBackground(const QString& path);

    // The last line of a partial text, in German; it begins with "[Unvollständig".
    static QString partialMarker(ReadBudget::Stop why);
    // Whether a stored text ends in such a line.
    static bool isPartial(const QString& text);

    // ---- The readers and the cleaning step, public for the tests ----
    // Each reader gives what the cut can show of the file's text, not yet cleaned.
    static std::optional<QString> pdf(const QString& path, const ReadBudget& budget);
    // Read in pieces: decoding stops at the cut, the rest is only checked to be UTF-8.
    static std::optional<QString> utf8File(const QString& path, const ReadBudget& budget);
    // One line per recognised text line.
    static std::optional<QString> recognize(const QString& path, const ReadBudget& budget);
    // One line "Folie <position>: <runs joined by blanks>" per slide with text, slides in the order
    // of the numbers in their names.
    static std::optional<QString> slides(const QString& path, const ReadBudget& budget);
    // A Word (word/document.xml) or OpenDocument (content.xml) file, one line per paragraph.
    static std::optional<QString> document(const QString& path, const ReadBudget& budget);
    // A text file: what the cut can show of it, when it is UTF-8 as far as it is read, and
    // whether a NUL was read anywhere.
    struct TextFile {
        std::optional<QString> text;
        bool hasNul = false;
    };
    static TextFile textFile(const QString& path, const ReadBudget& budget);
    // No NUL, no-break spaces as spaces, lines trimmed of blanks, at most one empty line in a row, the whole
    // trimmed.
    static QString clean(const QString& text);
};

} // namespace intelligence
