#pragma once

#include "Storage/Database/Usage.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

namespace storage {

// The usage ledger as the cost settings show it: the last 30 days day by day, every month with
// costs, the groups by what they cost and an average per month. A plain value made in memory;
// it never fails and touches no database. Safe on any thread.
//
// "The calendar" is the Gregorian calendar in `timeZone` (the user's zone; an invalid zone counts
// as UTC). A day starts at its first instant: midnight, or the end of a transition gap when a
// zone skips midnight. Days are 23 or 25 hours long across daylight-saving changes.
struct CostOverview {
    // One cost; `group` is the label it is shown under.
    struct Item {
        QDateTime date{};
        QString group{};
        double costUSD = 0;
        bool estimated = false;
        bool operator==(const Item&) const = default;
    };

    struct Day {
        QDateTime date{}; // the start of the day; also its identity
        QMap<QString, double> byProvider{};
        double total() const;
        bool operator==(const Day&) const = default;
    };

    struct Month {
        QDateTime start{}; // the start of the month's first day
        QMap<QString, double> byProvider{};
        bool isCurrent = false; // the month that contains "now"
        double total() const;
        bool operator==(const Month&) const = default;
    };

    struct YearTotal {
        int year = 0;
        double total = 0;
        bool operator==(const YearTotal&) const = default;
    };

    struct Average {
        double value = 0;
        bool projected = false; // extrapolated from the current month alone
        bool operator==(const Average&) const = default;
    };

    // Months shown one by one; older ones are summed per year.
    static constexpr int shownMonths = 12;

    QList<Day> days{};       // the last 30 days, oldest first, ending today
    QList<Month> months{};   // every month with at least one item, newest first
    QStringList providers{}; // every group, most expensive first (equal sums by name)
    bool containsEstimates = false;

    // One item per record: its date, group(record), cost and estimate flag.
    static CostOverview make(const QList<UsageRecord>& records, const QDateTime& now,
                             const QTimeZone& timeZone,
                             const std::function<QString(const UsageRecord&)>& group);
    static CostOverview make(const QList<Item>& items, const QDateTime& now, const QTimeZone& timeZone);

    double last30Days() const;
    // The first shownMonths entries of `months`.
    QList<Month> recentMonths() const;
    // The months after the first shownMonths, summed per calendar year, newest year first.
    QList<YearTotal> olderYears(const QTimeZone& timeZone) const;
    // The mean total of up to 12 newest months before the current one; while there are none,
    // the current month's total projected over its length. Absent without either.
    std::optional<Average> averagePerMonth(const QDateTime& now, const QTimeZone& timeZone) const;

    bool operator==(const CostOverview&) const = default;
};

} // namespace storage
