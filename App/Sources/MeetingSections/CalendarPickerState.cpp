/*
 * Keeps the selected moment and the month on display as two separate values. Selecting a date
 * through `setDate` also brings its month into view, while `showMonth` turns pages without
 * touching the selection. Days are compared in local time.
 */
#include "App/Sources/MeetingSections/CalendarPickerState.h"

#include "App/Sources/LibraryViews/MeetingFormat.h"
#include "App/Sources/MeetingSections/MeetingSectionsServices.h"

#include <QLocale>

namespace app {

CalendarPickerState::CalendarPickerState(QObject* parent)
    : CalendarPickerState(*MeetingSectionsServices::installed().clock, parent) {}

CalendarPickerState::CalendarPickerState(support::Clock& clock, QObject* parent)
    : QObject(parent), clock_(&clock) {
    // Gives both values a valid start. The clock is not owned and must outlive this object.
    setDate(clock_->now());
}

void CalendarPickerState::setDate(const QDateTime& date) {
    if (!date.isValid() || date == date_) return;
    date_ = date;
    const QDate local = date_.toLocalTime().date();
    const QDate first(local.year(), local.month(), 1);
    if (first != shown_) {
        shown_ = first;
        emit shownChanged();
    }
    emit dateChanged();
}

QString CalendarPickerState::dayText() const {
    return MeetingFormat::day(date_);
}

QString CalendarPickerState::monthTitle() const {
    return QLocale().standaloneMonthName(shown_.month()) + u' ' + QString::number(shown_.year());
}

void CalendarPickerState::selectDay(int year, int month, int day) {
    // The grid counts months from 0 and `QDate` from 1. Month 1, day 30 would be 30 February,
    // which is invalid and ignored.
    const QDate date(year, month + 1, day);
    if (date.isValid()) setDate(QDateTime(date, QTime(12, 0)).toUTC());
}

bool CalendarPickerState::isSelected(int year, int month, int day) const {
    return QDate(year, month + 1, day) == date_.toLocalTime().date();
}

void CalendarPickerState::showMonth(int step) {
    // `shown_` is the first of a month, so no day needs shortening; -1 from January leads to
    // December of the year before.
    shown_ = shown_.addMonths(step);
    emit shownChanged();
}

void CalendarPickerState::today() {
    setDate(clock_->now());
}

} // namespace app
