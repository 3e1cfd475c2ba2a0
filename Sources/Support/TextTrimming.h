#pragma once

#include <QString>

namespace support {

// Tab or a Unicode space separator: horizontal white space, never a line break.
inline bool isHorizontalBlank(QChar ch) {
    return ch == u'\t' || ch.category() == QChar::Separator_Space;
}

// `text` without horizontal white space (tab and space separators) at both ends.
QString trimmedBlanks(const QString& text);

// `text` without plain spaces and tabs at both ends (other blanks stay).
QString trimmedSpacesAndTabs(const QString& text);

} // namespace support
