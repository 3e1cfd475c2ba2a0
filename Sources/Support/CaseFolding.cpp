#include "Support/CaseFolding.h"

#include <array>
#include <unicode/uchar.h>
#include <unicode/ustring.h>

namespace support {

namespace {

QString icuCaseFolded(const QString& text) {
    // Full folding grows a text by at most a factor of three.
    QString folded(text.size() * 3, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), int32_t(folded.size()),
                                         reinterpret_cast<const UChar*>(text.constData()), int32_t(text.size()),
                                         U_FOLD_CASE_DEFAULT, &status);
    if (U_FAILURE(status)) return text.toCaseFolded();
    folded.truncate(length);
    return folded;
}

// The folding of Latin-1 units that fold to one unit of their own range; 0 for "ß" and "µ", which
// fold to something else, and above.
constexpr std::array<char16_t, 256> latinFolding = [] {
    std::array<char16_t, 256> table{};
    for (char16_t unit = 0; unit < 256; ++unit) {
        if (unit >= u'A' && unit <= u'Z') table[unit] = unit + 0x20;
        else if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) table[unit] = unit + 0x20;
        else table[unit] = unit;
    }
    table[0xB5] = 0;
    table[0xDF] = 0;
    return table;
}();

// The folded unit, or 0 when the unit does not fold unit for unit.
inline char16_t plainFolding(char16_t unit) {
    return unit <= 0xFF ? latinFolding[unit] : char16_t(0);
}

} // namespace

bool caseFoldedContains(const QString& text, const QString& foldedNeedle) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* needle = reinterpret_cast<const char16_t*>(foldedNeedle.constData());
    const qsizetype size = text.size();
    const qsizetype length = foldedNeedle.size();
    if (length == 0) return true;
    const auto slowly = [&] { return caseFolded(text).contains(foldedNeedle); };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t folded = plainFolding(units[i]);
        // NUL folds to itself, but 0 marks a unit to fold the slow way.
        if (folded == 0 && units[i] != 0) return slowly();
        if (folded != needle[0] || i + length > size) continue;
        qsizetype j = 1;
        for (; j < length; ++j) {
            const char16_t next = plainFolding(units[i + j]);
            if (next == 0 && units[i + j] != 0) return slowly();
            if (next != needle[j]) break;
        }
        if (j == length) return true;
    }
    return false;
}

QString caseFolded(const QString& text) {
    const char16_t* units = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    qsizetype extra = 0; // one more unit for every "ß"
    for (qsizetype i = 0; i < size; ++i) {
        if (units[i] > 0xFF) return icuCaseFolded(text);
        if (units[i] == 0xDF) ++extra;
    }
    QString folded(size + extra, Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(folded.data());
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit >= u'A' && unit <= u'Z') *out++ = unit + 0x20;
        else if (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) *out++ = unit + 0x20;
        else if (unit == 0xB5) *out++ = 0x03BC; // micro sign: Greek small mu
        else if (unit == 0xDF) {
            *out++ = u's';
            *out++ = u's';
        } else *out++ = unit;
    }
    return folded;
}

} // namespace support
