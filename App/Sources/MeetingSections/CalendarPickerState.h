#pragma once

#include "Support/Clock.h"

#include <QDate>
#include <QDateTime>
#include <QObject>
#include <qqmlintegration.h>

namespace app {

// The state of the due-date picker: the selected day (kept at its time of day, midday for a day
// picked in the grid), the month shown, and the short date over the grid. Main thread.
class CalendarPickerState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(QString dayText READ dayText NOTIFY dateChanged)
    Q_PROPERTY(int shownYear READ shownYear NOTIFY shownChanged)
    Q_PROPERTY(int shownMonth READ shownMonth NOTIFY shownChanged) // 0 to 11, as the month grid counts
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY shownChanged)

public:
    explicit CalendarPickerState(QObject* parent = nullptr);
    explicit CalendarPickerState(support::Clock& clock, QObject* parent = nullptr);

    QDateTime date() const { return date_; }
    void setDate(const QDateTime& date);
    QString dayText() const;
    int shownYear() const { return shown_.year(); }
    int shownMonth() const { return shown_.month() - 1; }
    QString monthTitle() const;

    // A day of the grid (local calendar day; month 0 to 11 as the grid counts), selected at midday.
    Q_INVOKABLE void selectDay(int year, int month, int day);
    Q_INVOKABLE bool isSelected(int year, int month, int day) const;
    Q_INVOKABLE void showMonth(int step);
    // "Heute": the present moment.
    Q_INVOKABLE void today();

signals:
    void dateChanged();
    void shownChanged();

private:
    support::Clock* clock_;
    QDateTime date_;
    QDate shown_; // first of the month shown
};

} // namespace app
