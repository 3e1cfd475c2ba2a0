#pragma once

#include "Support/TextRange.h"

#include <QList>
#include <QString>

namespace support {

// Case- and diacritic-insensitive folding without a locale: the text is decomposed canonically (NFD),
// every non-spacing mark (general category Mn) is dropped, and what is left is case-folded with full
// Unicode case folding (so "ß" becomes "ss", "Ü" becomes "u", "İ" becomes "i"). Folding removes marks,
// it does not transliterate: "ø" and "æ" stay what they are. Pure; callable from any thread.
struct FoldedText {
    QString text;
    // offsets[i] is the UTF-16 index in the original text of the character that produced text[i];
    // a last entry holds the original length, so offsets.size() == text.size() + 1. The entries rise
    // with i except inside a run of reordered combining marks.
    QList<qsizetype> offsets;

    // The original range covering the folded range [start, start + length): from the start of the
    // first original character involved to the end of the last one, including the marks that
    // folding dropped after it. A range that splits one character's expansion ("ss" of "ß") covers
    // that whole character. The folded range must lie within `text`.
    TextRange mapRange(qsizetype start, qsizetype length) const;
};

FoldedText foldWithOffsets(const QString& text);

// The folded text alone; cheaper than foldWithOffsets when no range has to be mapped back.
QString fold(const QString& text);

} // namespace support
