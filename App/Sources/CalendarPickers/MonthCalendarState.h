#pragma once

#include "App/Sources/CalendarPickers/CalendarGrid.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QObject>
#include <qqmlintegration.h>

namespace support {
class Clock;
}

namespace app {

// The 42 cells of the shown month with their state; rows keep their place while the selection
// changes, so a click never rebuilds the cell it came from.
class MonthDays : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
public:
    enum Role { dateRole = Qt::UserRole + 1, dayRole, inMonthRole, selectedRole, inBandRole, todayRole, labelRole };
    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void set(const QList<CalendarGrid::Cell>& cells);
    const QList<CalendarGrid::Cell>& cells() const { return cells_; }

private:
    QList<CalendarGrid::Cell> cells_;
};

// The working values of a picker and its month grid: the chosen date (`from`), in a range also
// `to` and the phase between the two clicks, and the month on display. Writing `from` from
// outside hands the picker a new starting value: the grid shows its month again and a range
// starts over. Clicks, "Heute" and the month buttons go through the invokables and never move
// the month except by its own buttons. Main thread; "now" comes from the views' clock.
class MonthCalendarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QDateTime from READ from WRITE setFrom NOTIFY valuesChanged)
    Q_PROPERTY(QDateTime to READ to WRITE setTo NOTIFY valuesChanged)
    // With `range` the state works on `from` and `to`; without it on `from` alone.
    Q_PROPERTY(bool range READ range WRITE setRange NOTIFY valuesChanged)
    Q_PROPERTY(bool pickingEnd READ pickingEnd NOTIFY valuesChanged)
    Q_PROPERTY(QString summary READ summary NOTIFY valuesChanged)
    Q_PROPERTY(QDateTime month READ month NOTIFY monthChanged)
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthChanged)
    Q_PROPERTY(QStringList weekdays READ weekdays CONSTANT)
    Q_PROPERTY(QAbstractItemModel* days READ days CONSTANT)

public:
    explicit MonthCalendarState(QObject* parent = nullptr);
    MonthCalendarState(support::Clock& clock, QObject* parent = nullptr);

    QDateTime from() const { return from_; }
    void setFrom(const QDateTime& from);
    QDateTime to() const { return to_; }
    void setTo(const QDateTime& to);
    bool range() const { return range_; }
    void setRange(bool range);
    bool pickingEnd() const { return pickingEnd_; }
    QString summary() const;
    QDateTime month() const { return month_; }
    QString monthTitle() const;
    QStringList weekdays() const;
    QAbstractItemModel* days() { return &days_; }

    // A click on the cell of `date`.
    Q_INVOKABLE void pick(const QDateTime& date);
    Q_INVOKABLE void shift(int months);
    // "Dieser Monat".
    Q_INVOKABLE void showThisMonth();
    // "Heute": the working value(s) become the current instant; the month stays.
    Q_INVOKABLE void today();

signals:
    void valuesChanged();
    void monthChanged();

private:
    void showMonthOf(const QDateTime& instant);
    void refresh();

    support::Clock* clock_;
    QDateTime from_;
    QDateTime to_;
    bool range_ = false;
    bool pickingEnd_ = false;
    QDateTime month_;
    MonthDays days_;
};

} // namespace app
