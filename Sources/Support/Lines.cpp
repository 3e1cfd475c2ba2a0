/*
 * Cuts text into lines in one pass, each newline character closing the piece begun after the one
 * before it.
 */
#include "Lines.h"

namespace support {

bool isNewline(QChar ch) {
    const char16_t c = ch.unicode();
    return (c >= 0x000A && c <= 0x000D) || c == 0x0085 || c == 0x2028 || c == 0x2029;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!isNewline(text[i])) continue;
        lines.append(text.sliced(start, i - start));
        start = i + 1;
    }
    // Also runs after a trailing newline: "a\n" gives "a" and "".
    lines.append(text.sliced(start));
    return lines;
}

} // namespace support
