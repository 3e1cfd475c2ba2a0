#pragma once

#include <QString>
#include <QStringList>

namespace support {

// The newline characters: U+000A line feed, U+000B vertical tab, U+000C form feed, U+000D carriage
// return, U+0085 next line, U+2028 line separator and U+2029 paragraph separator.
bool isNewline(QChar ch);

// Splits at every newline character, each one on its own, keeping empty pieces: a text with n
// newline characters gives n + 1 pieces. A CR LF pair is two separators and leaves an empty piece
// between its lines ("a\r\nb" gives "a", "", "b"); the empty text gives one empty piece.
QStringList splitLines(const QString& text);

} // namespace support
