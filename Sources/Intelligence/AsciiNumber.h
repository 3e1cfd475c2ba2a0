#pragma once

#include <QString>
#include <optional>

namespace intelligence {

// A decimal number of ASCII digits that fits in an int; nothing otherwise (other scripts' digits
// match "\d" but are no number here).
inline std::optional<int> asciiNumber(const QString& digits) {
    if (digits.isEmpty() || digits.size() > 9) return std::nullopt;
    for (const QChar ch : digits) {
        if (ch < u'0' || ch > u'9') return std::nullopt;
    }
    return digits.toInt();
}

} // namespace intelligence
