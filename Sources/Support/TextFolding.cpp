#include "TextFolding.h"

#include <QVarLengthArray>
#include <algorithm>
#include <array>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utf16.h>
#include <vector>

namespace support {

namespace {

struct Unit {
    UChar32 codePoint;
    qsizetype origin; // index of the original character that produced it
    uint8_t combiningClass;
};

const UNormalizer2* nfd() {
    static const UNormalizer2* instance = [] {
        UErrorCode status = U_ZERO_ERROR;
        return unorm2_getNFDInstance(&status);
    }();
    return instance;
}

// NFD by hand (full canonical decomposition per code point, then canonical ordering) so that every
// decomposed code point remembers where it came from.
std::vector<Unit> decompose(const QString& text) {
    std::vector<Unit> units;
    units.reserve(size_t(text.size()));
    const auto* data = reinterpret_cast<const UChar*>(text.constData());
    const qsizetype length = text.size();
    UChar buffer[32];
    for (qsizetype i = 0; i < length;) {
        const qsizetype origin = i;
        UChar32 c;
        U16_NEXT(data, i, length, c);
        UErrorCode status = U_ZERO_ERROR;
        const int32_t n = c < 0xC0 ? -1 : unorm2_getDecomposition(nfd(), c, buffer, 32, &status);
        const auto append = [&](UChar32 cp) {
            const auto ccc = uint8_t(u_getCombiningClass(cp));
            auto at = units.size();
            // Canonical ordering: a mark moves before earlier marks of a higher class, never past a starter.
            while (ccc != 0 && at > 0 && units[at - 1].combiningClass > ccc)
                --at;
            units.insert(units.begin() + std::ptrdiff_t(at), Unit{cp, origin, ccc});
        };
        if (U_FAILURE(status) || n < 0) {
            append(c);
        } else {
            for (int32_t k = 0; k < n;) {
                UChar32 part;
                U16_NEXT(buffer, k, n, part);
                append(part);
            }
        }
    }
    return units;
}

void foldInto(const QString& text, QString& out, QList<qsizetype>* offsets) {
    const bool ascii = std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() < 0x80; });
    if (ascii) {
        out = text.toLower();
        if (offsets) {
            offsets->resize(text.size() + 1);
            for (qsizetype i = 0; i <= text.size(); ++i)
                (*offsets)[i] = i;
        }
        return;
    }
    out.clear();
    out.reserve(text.size());
    if (offsets) offsets->reserve(text.size() + 1);
    for (const Unit& unit : decompose(text)) {
        if (u_charType(unit.codePoint) == U_NON_SPACING_MARK) continue;
        UChar source[2];
        int32_t sourceLength = 0;
        U16_APPEND_UNSAFE(source, sourceLength, unit.codePoint);
        UChar folded[8];
        UErrorCode status = U_ZERO_ERROR;
        int32_t n = u_strFoldCase(folded, 8, source, sourceLength, U_FOLD_CASE_DEFAULT, &status);
        if (U_FAILURE(status)) {
            std::copy_n(source, sourceLength, folded);
            n = sourceLength;
        }
        out.append(reinterpret_cast<const QChar*>(folded), n);
        if (offsets) offsets->insert(offsets->size(), n, unit.origin);
    }
    if (offsets) offsets->append(text.size());
}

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
            QString folded;
            foldInto(QString(QChar(unit)), folded, nullptr);
            made.length[unit] = uint8_t(std::min<qsizetype>(folded.size(), 3));
            for (qsizetype i = 0; i < std::min<qsizetype>(folded.size(), 2); ++i)
                made.units[unit][std::size_t(i)] = char16_t(folded[i].unicode());
        }
        return made;
    }();
    return table;
}

} // namespace

TextRange FoldedText::mapRange(qsizetype start, qsizetype length) const {
    const qsizetype end = start + length;
    if (length <= 0) return {offsets[start], 0};
    qsizetype first = offsets[start];
    qsizetype last = offsets[start];
    for (qsizetype i = start; i < end; ++i) {
        first = std::min(first, offsets[i]);
        last = std::max(last, offsets[i]);
    }
    // Extend to the next character that produced output: that passes the rest of an expansion and
    // any dropped marks of the last character.
    qsizetype next = end;
    while (next < text.size() && offsets[next] <= last)
        ++next;
    return {first, offsets[next] - first};
}

FoldedText foldWithOffsets(const QString& text) {
    FoldedText result;
    foldInto(text, result.text, &result.offsets);
    return result;
}

QString fold(const QString& text) {
    QString result;
    foldInto(text, result, nullptr);
    return result;
}

namespace {

// The text folded into a buffer of the stack, for Latin-1 text with a unit that folds to two.
bool latinFoldedContains(QStringView text, QStringView foldedNeedle, const LatinFolding& table) {
    QVarLengthArray<char16_t, 512> folded;
    for (const QChar ch : text) {
        const char16_t unit = ch.unicode();
        if (unit > 0xFF || table.length[unit] > 2) return fold(text.toString()).contains(foldedNeedle);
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

} // namespace support
