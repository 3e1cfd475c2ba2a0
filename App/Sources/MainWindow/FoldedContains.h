#pragma once

#include <QStringView>

namespace app {

// Whether support::fold(text) contains `foldedNeedle` (itself folded), for Latin-1 text without
// making its folded text: its characters fold one by one, each to one unit (compared as it comes)
// or to two ("ß": folded into a buffer of the stack). Other text is folded as fold() does. An
// empty needle is contained everywhere.
bool foldedContains(QStringView text, QStringView foldedNeedle);

} // namespace app
