#pragma once

#include "Support/TextRange.h"

#include <QList>
#include <QString>

namespace storage {

// Locates German and English date expressions (dotted and ISO dates, calendar weeks, "nächste
// Woche"/"next month", weekdays, "heute"/"morgen"/"übermorgen"/"today"/"tomorrow") in a text; it
// computes no dates. Pure, stateless apart from the compiled pattern; never fails; any thread.
namespace DateScanner {

// The ranges (UTF-16 code units) of the expressions found, in text order and never overlapping.
// An expression counts only where no letter, digit or full stop precedes it and no letter or digit
// follows it; letter case is ignored. At one position the earlier kind of expression wins and each
// takes as much as it can (a dotted date with its year).
QList<support::TextRange> ranges(const QString& text);

// Compiles the pattern now, so that the first text to scan does not wait for it.
void prepare();

} // namespace DateScanner
} // namespace storage
