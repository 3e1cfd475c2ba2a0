#pragma once

#include <QString>

namespace support {

// Tab or a Unicode space separator: horizontal white space, never a line break.
inline bool isHorizontalBlank(QChar ch) {
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

// A mark that turns the direction of the text around it (embeddings, overrides, isolates, the
// left-to-right, right-to-left and Arabic letter marks): in a name it can make "gnp.exe" read as
// "exe.png".
inline bool isBidiControl(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F ||
           c == 0x061C;
}

// `text` without horizontal white space (tab and space separators) at both ends.
QString trimmedBlanks(const QString& text);

// `text` without plain spaces and tabs at both ends (other blanks stay).
QString trimmedSpacesAndTabs(const QString& text);

} // namespace support
