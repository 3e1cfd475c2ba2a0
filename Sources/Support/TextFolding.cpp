/*
 * Folds case and drops accents so that texts can be compared, and can record which input position
 * each output unit came from. Both entry points run through foldInto: plain ASCII takes a short
 * way, other text is decomposed, freed of nonspacing marks and case-folded one code point at a
 * time. The offsets hold one entry more than the folded text, the input length, and mapRange
 * relies on it when a range reaches the end.
 */
#include "TextFolding.h"

#include <algorithm>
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
    // ICU owns this instance, so it must not be closed.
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
        // No code point below U+00C0 has a canonical decomposition, so the lookup is skipped for
        // them.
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
    // ASCII lowercases one to one, so each offset is its own index.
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
        // One code point can fold to several units: "ß" becomes "ss", and both units get the
        // origin of the "ß".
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

} // namespace

TextRange FoldedText::mapRange(qsizetype start, qsizetype length) const {
    const qsizetype end = start + length;
    if (length <= 0) return {offsets[start], 0};
    // Canonical ordering can leave origins out of ascending order, so the smallest and largest are
    // searched for.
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
    // In "Straße", folded to "strasse", the range at 4 of length 1 covers half of the "ß". next
    // moves from 5 to 6, where the offset is 5, and the result is {4, 1}, the whole letter.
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

} // namespace support
