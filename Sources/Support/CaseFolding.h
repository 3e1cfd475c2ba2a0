#pragma once

#include <QString>

namespace support {

// Full Unicode case folding without a locale and without normalisation ("ß" and "SS" both become
// "ss", "Σ" and "ς" both "σ"); diacritics and the order of code points stay. Folding works character
// by character, so the folding of a text contains the folding of each of its pieces. Text in the
// Latin-1 range takes a quick path with the same result. Pure; callable from any thread.
QString caseFolded(const QString& text);

// Whether caseFolded(text) contains `foldedNeedle` (itself folded), mostly without making the
// folded text: plain Latin-1 folds unit by unit. An empty needle is contained everywhere.
bool caseFoldedContains(const QString& text, const QString& foldedNeedle);

} // namespace support
