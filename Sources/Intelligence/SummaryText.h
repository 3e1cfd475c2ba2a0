#pragma once

#include "Support/Lines.h"
#include "Support/TextTrimming.h"

#include <QString>

namespace intelligence::summarytext {

// White space or a line break: tab, the Unicode space separators and the newline characters.
inline bool isBlankOrNewline(QChar ch) {
    return support::isHorizontalBlank(ch) || support::isNewline(ch);
}

// `text` without white space and line breaks at both ends.
inline QString trimmedBlanksAndNewlines(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isBlankOrNewline(text.at(start)))
        ++start;
    while (end > start && isBlankOrNewline(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

} // namespace intelligence::summarytext
