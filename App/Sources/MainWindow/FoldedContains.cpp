#include "App/Sources/MainWindow/FoldedContains.h"

#include "Support/TextFolding.h"

#include <QString>
#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <cstdint>

namespace app {

namespace {

// What fold() makes of each Latin-1 unit on its own: one unit, or two for "ß". Taken from fold()
// itself, so the two agree by construction; a Latin-1 text folds unit by unit because none of its
// units is a combining mark and the marks their decompositions bring are all dropped.
struct LatinFolding {
    std::array<std::array<char16_t, 2>, 256> units{};
    std::array<uint8_t, 256> length{}; // above 2: fold the text as fold() does
};

const LatinFolding& latinFolding() {
    static const LatinFolding table = [] {
        LatinFolding made;
        for (char16_t unit = 0; unit < 256; ++unit) {
            const QString folded = support::fold(QString(QChar(unit)));
            made.length[unit] = uint8_t(std::min<qsizetype>(folded.size(), 3));
            for (qsizetype i = 0; i < std::min<qsizetype>(folded.size(), 2); ++i)
                made.units[unit][std::size_t(i)] = char16_t(folded[i].unicode());
        }
        return made;
    }();
    return table;
}

// The text folded into a buffer of the stack, for Latin-1 text with a unit that folds to two.
bool latinFoldedContains(QStringView text, QStringView foldedNeedle, const LatinFolding& table) {
    QVarLengthArray<char16_t, 512> folded;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit > 0xFF || table.length[unit] > 2) return support::fold(text.toString()).contains(foldedNeedle);
        folded.append(table.units[unit].data(), table.length[unit]);
    }
    return QStringView(folded.data(), folded.size()).contains(foldedNeedle);
}

} // namespace

bool foldedContains(QStringView text, QStringView foldedNeedle) {
    const qsizetype size = text.size(), length = foldedNeedle.size();
    if (length == 0) return true;
    const LatinFolding& table = latinFolding();
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const char16_t* needle = reinterpret_cast<const char16_t*>(foldedNeedle.utf16());
    // Compared unit for unit while each folds to one unit. Folding goes character by character, so
    // a match among such units is one in the folded text whatever comes after it; any other unit
    // is met by this loop before it can answer no, and hands the text to the slower ways.
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t unit = units[i];
        if (unit > 0xFF || table.length[unit] != 1) return latinFoldedContains(text, foldedNeedle, table);
        if (table.units[unit][0] != needle[0]) continue;
        qsizetype j = 1;
        for (; j < length && i + j < size; ++j) {
            const char16_t next = units[i + j];
            if (next > 0xFF || table.length[next] != 1 || table.units[next][0] != needle[j]) break;
        }
        if (j == length) return true;
    }
    return false;
}

} // namespace app
