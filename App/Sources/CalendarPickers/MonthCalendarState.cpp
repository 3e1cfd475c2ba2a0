/*
 * Keeps a picker's chosen values and displayed month and projects them onto the grid's cells.
 * Every change of state emits its signal and then ends in refresh(), which recomputes all cells
 * from month_, from_, to_ and the clock. MonthDays::set() compares them with the cells it holds
 * and tells the views as little as possible: a reset for other dates, single rows otherwise.
 */
#include "App/Sources/CalendarPickers/MonthCalendarState.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "KeltoUI/Design/UiClock.h"
#include "Support/Clock.h"

namespace app {

int MonthDays::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(cells_.size());
}

QVariant MonthDays::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= cells_.size()) return {};
    const CalendarGrid::Cell& cell = cells_.at(index.row());
    switch (role) {
    case dateRole:
        return cell.date;
    case dayRole:
        // The cell holds an instant, so the day number has to be read in local time, as the grid
        // was built.
        return cell.date.toLocalTime().date().day();
    case inMonthRole:
        return cell.inMonth;
    case selectedRole:
        return cell.selected;
    case inBandRole:
        return cell.inBand;
    case todayRole:
        return cell.today;
    case labelRole:
        return QLocale().toString(cell.date.toLocalTime().date(), QLocale::LongFormat);
    default:
        return {};
    }
}

QHash<int, QByteArray> MonthDays::roleNames() const {
    return {{dateRole, "date"},         {dayRole, "dayNumber"}, {inMonthRole, "inMonth"},
            {selectedRole, "selected"}, {inBandRole, "inBand"}, {todayRole, "isToday"},
            {labelRole, "label"}};
}

// The dates decide between the two ways of updating: another month replaces the rows, while a new
// selection in the same month only touches the cells whose state differs.
void MonthDays::set(const QList<CalendarGrid::Cell>& cells) {
    // Equal sizes are the precondition for comparing by index in both loops below.
    bool sameDates = cells.size() == cells_.size();
    for (qsizetype i = 0; sameDates && i < cells.size(); ++i)
        sameDates = cells.at(i).date == cells_.at(i).date;
    if (!sameDates) {
        beginResetModel();
        cells_ = cells;
        endResetModel();
        return;
    }
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Moving a single selection from the 10th to the 14th announces just these two rows, as
        // long as the day marked as today is the same.
        if (cells.at(i) == cells_.at(i)) continue;
        cells_[i] = cells.at(i);
        emit dataChanged(index(int(i)), index(int(i)));
    }
}

MonthCalendarState::MonthCalendarState(QObject* parent) : MonthCalendarState(keltoui::uiClock(), parent) {}

// to_ copies from_, which works because from_ is declared before it. The clock is kept as a
// pointer and must outlive this object.
MonthCalendarState::MonthCalendarState(support::Clock& clock, QObject* parent)
    : QObject(parent), clock_(&clock), from_(clock.now()), to_(from_) {
    showMonthOf(from_);
}

// There is no check for an equal value: writing the same date again still brings its month back
// and drops a half-finished range.
void MonthCalendarState::setFrom(const QDateTime& from) {
    from_ = from;
    pickingEnd_ = false;
    emit valuesChanged();
    showMonthOf(from_);
}

// The displayed month stays, even when the new end lies outside it.
void MonthCalendarState::setTo(const QDateTime& to) {
    to_ = to;
    pickingEnd_ = false;
    emit valuesChanged();
    refresh();
}

void MonthCalendarState::setRange(bool range) {
    if (range_ == range) return;
    range_ = range;
    emit valuesChanged();
    refresh();
}

QString MonthCalendarState::summary() const {
    const QString start = MeetingFormat::day(from_);
    if (!range_) return start;
    return start + QStringLiteral(" \u2013 ") + MeetingFormat::day(to_);
}

QString MonthCalendarState::monthTitle() const {
    return MeetingFormat::monthYear(month_);
}

QStringList MonthCalendarState::weekdays() const {
    return CalendarGrid::weekdays(QLocale());
}

// In a range, clicks on the 10th and then the 14th give 10th to 10th with pickingEnd_ set, then
// 10th to 14th with it cleared. Without a range to_ keeps its old value.
void MonthCalendarState::pick(const QDateTime& date) {
    const QDateTime value = CalendarGrid::picked(date);
    if (!range_) {
        from_ = value;
    } else {
        const auto next = CalendarGrid::pickInRange({from_, to_, pickingEnd_}, value);
        from_ = next.from;
        to_ = next.to;
        pickingEnd_ = next.pickingEnd;
    }
    emit valuesChanged();
    refresh();
}

void MonthCalendarState::shift(int months) {
    const auto moved = CalendarGrid::shifted(month_, months);
    if (!moved) return;
    month_ = *moved;
    emit monthChanged();
    refresh();
}

void MonthCalendarState::showThisMonth() {
    const QDateTime start = CalendarGrid::monthStart(clock_->now());
    if (!start.isValid()) return;
    month_ = start;
    emit monthChanged();
    refresh();
}

void MonthCalendarState::today() {
    // The exact instant is kept here, whereas a clicked day is stored as its start plus twelve
    // hours.
    from_ = clock_->now();
    if (range_) to_ = from_;
    emit valuesChanged();
    refresh();
}

void MonthCalendarState::showMonthOf(const QDateTime& instant) {
    month_ = CalendarGrid::monthStart(instant);
    emit monthChanged();
    refresh();
}

void MonthCalendarState::refresh() {
    // One reading serves all cells, so a midnight passing during the loop cannot mark two days as
    // today.
    const QDateTime now = clock_->now();
    // Outside a range to_ may hold a leftover value; leaving it out keeps it from being marked.
    const std::optional<QDateTime> end = range_ ? std::optional<QDateTime>(to_) : std::nullopt;
    QList<CalendarGrid::Cell> cells;
    for (const QDateTime& date : CalendarGrid::days(month_))
        cells.append(CalendarGrid::cell(date, month_, from_, end, now));
    days_.set(cells);
}

} // namespace app
