#pragma once

#include <QtGlobal>

namespace support {

// A UTF-16 range: `start` and `length` count code units. A capture group that took no part in a
// match has start -1 and length 0.
struct TextRange {
    qsizetype start = 0;
    qsizetype length = 0;

    qsizetype end() const { return start + length; }
    bool isValid() const { return start >= 0; }
    friend bool operator==(const TextRange&, const TextRange&) = default;
};

} // namespace support
