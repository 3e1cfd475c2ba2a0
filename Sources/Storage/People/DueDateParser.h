#pragma once

#include "Storage/People/DateScanner.h"
#include "Support/TextRange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

// Dates in task lines: where they are (DateScanner) and which day they name (DateParser).

namespace storage {

// Reads short German and English date phrases as due dates and writes a date back as short German
// text. The only thing taken from the user's calendar is its time zone; all arithmetic is
// proleptic Gregorian with ISO 8601 weeks (Monday first, week 1 holds 4 January). Pure; never
// fails; any thread.
namespace DateParser {

// The day that `phrase` names, relative to `reference`, at midday in `zone` (as UTC); nothing
// when no form is recognised. Forms, first match wins, each found anywhere in the text: ISO date
// "2026-04-01"; "3.4." / "3.4.27" / "3.4.2027" (without a year, a day more than 60 days before
// `reference` moves to next year); übermorgen; morgen / tomorrow; heute / today; "KW 12" / "cw12"
// (Monday of that ISO week, next week-based year when more than 60 days back); a weekday name
// (the next such day after today); "nächste/kommende/next" with Woche/week (next Monday) or
// Monat/month (the first of next month). Days that do not exist ("31.2.", "KW 54") give nothing.
// Dates built from numbers lie at 12:00 wall-clock time; dates counted from today lie 12 hours
// after the start of their day (11:00 or 13:00 on a day the clocks change).
std::optional<QDateTime> date(const QString& phrase, const QDateTime& reference,
                              const QTimeZone& zone = QTimeZone::systemTimeZone());

// "Di, 17.03.": the German weekday abbreviation, day and month of `date` in `zone`.
QString written(const QDateTime& date, const QTimeZone& zone = QTimeZone::systemTimeZone());

} // namespace DateParser

// The date expressions in `text` ("12.3.", "2025-03-12", "KW 12", "nächste Woche", "morgen", ...)
// as UTF-16 ranges in text order, never overlapping. Pure; never fails.
inline QList<support::TextRange> dateRanges(const QString& text) {
    return DateScanner::ranges(text);
}

// The due date `phrase` (one range found by dateRanges) names, read relative to `reference` in
// `zone`; nothing when no rule applies. Pure; never fails.
inline std::optional<QDateTime> parseDueDate(const QString& phrase, const QDateTime& reference,
                                             const QTimeZone& zone = QTimeZone::systemTimeZone()) {
    return DateParser::date(phrase, reference, zone);
}

} // namespace storage
