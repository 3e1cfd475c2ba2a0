/*
 * Reduces instants to days of the system time zone and builds the month grid from them.
 * monthStart() anchors days(), cell() judges one of those days against the selection and the
 * current instant, and picked() and pickInRange() turn a click into new values. Nothing is stored
 * here: the caller passes its state in and keeps the result.
 */
#include "App/Sources/CalendarPickers/CalendarGrid.h"

namespace app::CalendarGrid {

namespace {

QDate localDay(const QDateTime& instant) {
    return instant.toLocalTime().date();
}

} // namespace

QDateTime monthStart(const QDateTime& instant) {
    const QDate day = localDay(instant);
    const QDate first(day.year(), day.month(), 1);
    if (!first.isValid()) return instant;
    const QDateTime start = first.startOfDay();
    return start.isValid() ? start : instant;
}

QList<QDateTime> days(const QDateTime& shown) {
    const QDateTime start = monthStart(shown);
    // A month that begins on a Thursday (4) goes back 3 days, so the last three days of the month
    // before lead the grid.
    const QDate first = localDay(start);
    // Qt counts Monday as 1, so the days back to Monday are dayOfWeek - 1.
    QDate gridStart = first.addDays(-(first.dayOfWeek() - 1));
    if (!gridStart.isValid()) gridStart = first;
    QList<QDateTime> out;
    out.reserve(42);
    for (int i = 0; i < 42; ++i) {
        const QDate day = gridStart.addDays(i);
        if (!day.isValid()) continue;
        const QDateTime at = day.startOfDay();
        if (at.isValid()) out.append(at);
    }
    return out;
}

QStringList weekdays(const QLocale& locale) {
    QStringList out;
    for (int day = 1; day <= 7; ++day) {
        QString name = locale.standaloneDayName(day, QLocale::ShortFormat);
        while (name.startsWith(QLatin1Char('.')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('.')))
            name.chop(1);
        out.append(name);
    }
    return out;
}

std::optional<QDateTime> shifted(const QDateTime& shown, int months) {
    // addMonths() clamps to the target month's length: the 31st moved into a 30-day month becomes
    // the 30th.
    const QDate day = localDay(shown).addMonths(months);
    if (!day.isValid()) return std::nullopt;
    const QDateTime at = QDateTime(day, shown.toLocalTime().time());
    if (!at.isValid()) return std::nullopt;
    return at;
}

QDateTime picked(const QDateTime& cell) {
    const QDateTime start = localDay(cell).startOfDay();
    if (!start.isValid()) return cell;
    // Elapsed time, not wall-clock time: with an hour skipped that morning the result reads 13:00.
    return start.addSecs(12 * 3600);
}

bool sameDay(const QDateTime& a, const QDateTime& b) {
    // Without the validity checks two invalid instants would match, since null dates compare
    // equal.
    return a.isValid() && b.isValid() && localDay(a) == localDay(b);
}

Cell cell(const QDateTime& date, const QDateTime& shown, const QDateTime& from,
          const std::optional<QDateTime>& to, const QDateTime& now) {
    Cell out;
    out.date = date;
    const QDate day = localDay(date);
    const QDate month = localDay(shown);
    out.inMonth = day.year() == month.year() && day.month() == month.month();
    out.selected = sameDay(date, from) || (to && sameDay(date, *to));
    if (to) {
        const QDateTime fromStart = localDay(from).startOfDay();
        const QDateTime toStart = localDay(*to).startOfDay();
        // Both ends are excluded: from the 3rd to the 6th, only the 4th and 5th are in the band.
        out.inBand = date > fromStart && date < toStart;
    }
    out.today = sameDay(date, now);
    return out;
}

Range pickInRange(const Range& before, const QDateTime& value) {
    if (!before.pickingEnd) return Range{value, value, true};
    // A first click on the 10th and a second on the 4th give the 4th to the 10th.
    if (value < before.from) return Range{value, before.from, false};
    return Range{before.from, value, false};
}

} // namespace app::CalendarGrid
