#include "Graphemes.h"

#include <algorithm>
#include <memory>
#include <unicode/ubrk.h>

namespace support {

namespace {

struct BreakIteratorCloser {
    void operator()(UBreakIterator* iterator) const { ubrk_close(iterator); }
};
using BreakIterator = std::unique_ptr<UBreakIterator, BreakIteratorCloser>;

// Opening an iterator loads rules; each thread keeps one and only swaps the text.
UBreakIterator* iteratorFor(const QString& text) {
    thread_local BreakIterator iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        BreakIterator opened(ubrk_open(UBRK_CHARACTER, "", nullptr, 0, &status));
        return U_SUCCESS(status) ? std::move(opened) : BreakIterator{};
    }();
    if (!iterator) return nullptr;
    static const UChar empty = 0;
    UErrorCode status = U_ZERO_ERROR;
    const auto* data = text.isEmpty() ? &empty : reinterpret_cast<const UChar*>(text.constData());
    ubrk_setText(iterator.get(), data, int32_t(text.size()), &status);
    return U_SUCCESS(status) ? iterator.get() : nullptr;
}

// Below U+0300 only CR LF joins two code units into one cluster.
bool isTrivial(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar ch) { return ch.unicode() < 0x300 && ch != u'\r'; });
}

} // namespace

qsizetype graphemeCount(const QString& text) {
    if (isTrivial(text)) return text.size();
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator) return text.size();
    qsizetype count = 0;
    ubrk_first(iterator);
    while (ubrk_next(iterator) != UBRK_DONE)
        ++count;
    return count;
}

QList<qsizetype> graphemeBoundaries(const QString& text) {
    QList<qsizetype> boundaries;
    if (isTrivial(text)) {
        boundaries.resize(text.size() + 1);
        for (qsizetype i = 0; i <= text.size(); ++i)
            boundaries[i] = i;
        return boundaries;
    }
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator) return {0, text.size()};
    for (int32_t at = ubrk_first(iterator); at != UBRK_DONE; at = ubrk_next(iterator))
        boundaries.append(at);
    return boundaries;
}

qsizetype firstGraphemeLength(const QString& text) {
    if (text.isEmpty()) return 0;
    if (text.size() == 1 || isTrivial(text.left(2))) return 1;
    UBreakIterator* iterator = iteratorFor(text);
    if (!iterator) return 1;
    ubrk_first(iterator);
    return ubrk_next(iterator);
}

qsizetype prefixWithin(const QString& text, qsizetype units) {
    if (units <= 0) return 0;
    if (text.size() <= units) return text.size();
    // Whether `units` itself is a boundary depends on the code point that starts there.
    const QString head = text.left(units + 2);
    qsizetype end = 0;
    if (isTrivial(head)) {
        end = units;
    } else if (UBreakIterator* iterator = iteratorFor(head)) {
        const int32_t before = ubrk_preceding(iterator, int32_t(units + 1));
        end = before == UBRK_DONE ? 0 : before;
    }
    if (end > 0) return end;
    end = units;
    if (text.at(end - 1).isHighSurrogate() && text.at(end).isLowSurrogate()) --end;
    return end;
}

} // namespace support
