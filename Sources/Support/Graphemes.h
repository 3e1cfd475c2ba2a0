#pragma once

#include <QList>
#include <QString>

namespace support {

// User-perceived characters: extended grapheme clusters as ICU's character break iterator (root
// locale) finds them in the UTF-16 text. "e" + U+0301, a flag, a family emoji joined with ZWJ and
// CR LF each count as one. Pure; callable from any thread.

qsizetype graphemeCount(const QString& text);

// The UTF-16 indices where clusters begin, followed by text.size(): {0} for the empty text,
// {0, 2, 3} for "👍a".
QList<qsizetype> graphemeBoundaries(const QString& text);

// The length in UTF-16 units of the first cluster; 0 for the empty text.
qsizetype firstGraphemeLength(const QString& text);

// How much of the text a limit of `units` UTF-16 units keeps: all of it when it is not longer;
// otherwise up to the last cluster boundary within the limit, or, when the first cluster alone is
// longer (a letter under millions of combining marks), up to the last whole code point. Only the
// first `units` + 2 units are looked at.
qsizetype prefixWithin(const QString& text, qsizetype units);

} // namespace support
