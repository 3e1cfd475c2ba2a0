#pragma once

#include "Storage/DateScanner.h"
#include "Support/TextRange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// Dates in task lines. The due-date parser is not built yet: for now a found date expression is
// not turned into a date, so task lines get no due date.

namespace storage {

// The date expressions in `text` ("12.3.", "2025-03-12", "KW 12", "nächste Woche", "morgen", ...)
// as UTF-16 ranges in text order, never overlapping. Pure; never fails.
inline QList<support::TextRange> dateRanges(const QString& text) {
    return DateScanner::ranges(text);
}

// The date that `phrase` (one range found by dateRanges) names, read relative to `reference`
// in the user's calendar; nothing when no rule applies. Pure; never fails.
inline std::optional<QDateTime> parseDueDate(const QString& phrase, const QDateTime& reference) {
    Q_UNUSED(phrase);
    Q_UNUSED(reference);
    return std::nullopt;
}

} // namespace storage
