/*
 * Strips blanks from both ends of a string through one shared template; the two public functions
 * differ only in the characters they count as blank.
 */
#include "TextTrimming.h"

namespace support {

namespace {

template <class Blank> QString trimmed(const QString& text, Blank blank) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && blank(text.at(start)))
        ++start;
    // Stopping at `start` makes a text of blanks alone come out empty.
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace

QString trimmedBlanks(const QString& text) {
    return trimmed(text, isHorizontalBlank);
}

QString trimmedSpacesAndTabs(const QString& text) {
    return trimmed(text, [](QChar ch) { return ch == u' ' || ch == u'\t'; });
}

} // namespace support
