#pragma once

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QStringList>
#include <optional>

namespace app::CalendarGrid {

// The month grid's date rules, in the Gregorian calendar and the system time zone, with the week
// starting on Monday whatever the locale says. Dates of the grid lie at the start of their day.
// Pure; any thread.

// The first day of `instant`'s month at the start of the day; `instant` itself when that day
// cannot be formed.
QDateTime monthStart(const QDateTime& instant);

// The 42 days shown for the month of `shown`: from the Monday on or before its first day, six
// rows of seven. A day that cannot be formed is left out.
QList<QDateTime> days(const QDateTime& shown);

// The short stand-alone weekday names of `locale`, Monday first, without dots at either end.
QStringList weekdays(const QLocale& locale);

// The shown month moved by `months` calendar months; nothing when that cannot be formed.
std::optional<QDateTime> shifted(const QDateTime& shown, int months);

// What a click on the day of `cell` picks: the start of its day plus twelve hours (noon on days
// without a clock change); `cell` itself when that cannot be formed.
QDateTime picked(const QDateTime& cell);

bool sameDay(const QDateTime& a, const QDateTime& b);

struct Cell {
    QDateTime date;
    bool inMonth = false;
    bool selected = false;
    bool inBand = false; // strictly between the start of the first and of the last chosen day
    bool today = false;
    bool operator==(const Cell&) const = default;
};

// The state of the cell of `date` with `shown` on display, `from` (and `to` in a range) chosen and
// `now` the current instant.
Cell cell(const QDateTime& date, const QDateTime& shown, const QDateTime& from,
          const std::optional<QDateTime>& to, const QDateTime& now);

// A range after a click that picked `value`: the first click makes a one-day range and waits for
// the end; the second ends it, the earlier day first.
struct Range {
    QDateTime from;
    QDateTime to;
    bool pickingEnd = false;
    bool operator==(const Range&) const = default;
};
Range pickInRange(const Range& before, const QDateTime& value);

} // namespace app::CalendarGrid
