/*
 * Turns a list of costs into sums per day, month and group, and answers the later questions from
 * those sums alone. make() converts each instant to a calendar date in the zone, gathers the costs
 * in maps and then writes them out as ordered lists. recentMonths(), olderYears() and
 * averagePerMonth() rely on the months being newest first, and should get the zone that make() was
 * given.
 */
#include "Storage/Database/CostOverview.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace storage {

namespace {

QTimeZone usable(const QTimeZone& zone) {
    return zone.isValid() ? zone : QTimeZone::utc();
}

QDate localDate(const QDateTime& date, const QTimeZone& zone) {
    return date.toTimeZone(zone).date();
}

// The first instant of the day; QDate::startOfDay moves past a gap that swallows midnight.
QDateTime dayStart(QDate date, const QTimeZone& zone) {
    return date.startOfDay(zone);
}

QDateTime monthStart(QDate date, const QTimeZone& zone) {
    const QDateTime start = dayStart(QDate(date.year(), date.month(), 1), zone);
    return start.isValid() ? start : dayStart(date, zone);
}

// The 0.0 makes the running sum a double; a plain 0 would cut every partial sum to an int.
double sum(const QMap<QString, double>& byProvider) {
    return std::accumulate(byProvider.cbegin(), byProvider.cend(), 0.0);
}

} // namespace

double CostOverview::Day::total() const {
    return sum(byProvider);
}

double CostOverview::Month::total() const {
    return sum(byProvider);
}

CostOverview CostOverview::make(const QList<UsageRecord>& records, const QDateTime& now,
                                const QTimeZone& timeZone,
                                const std::function<QString(const UsageRecord&)>& group) {
    QList<Item> items;
    items.reserve(records.size());
    for (const UsageRecord& record : records)
        items.append(Item{record.date, group(record), record.costUSD, record.estimated});
    return make(items, now, timeZone);
}

CostOverview CostOverview::make(const QList<Item>& items, const QDateTime& now, const QTimeZone& timeZone) {
    const QTimeZone zone = usable(timeZone);
    const QDate today = localDate(now, zone);
    // Today is one of the 30 days, hence 29 back: on 30 March the window starts on 1 March.
    QDate firstDay = today.addDays(-29);
    if (!dayStart(firstDay, zone).isValid()) firstDay = today;

    // Days are gathered by calendar date rather than by instant, so 23- and 25-hour days need no
    // special care.
    QHash<QDate, QMap<QString, double>> byDay;
    QMap<QDateTime, QMap<QString, double>> byMonth;
    QHash<QString, double> byGroup;
    CostOverview overview;
    for (const Item& item : items) {
        // What no record can cost (stored before it was refused) counts nowhere.
        if (!UsageRecord::isPossibleCost(item.costUSD)) continue;
        const QDate day = localDate(item.date, zone);
        // Only the daily sums are limited to the window; an item from 40 days ago still counts in
        // its month and its group.
        if (day >= firstDay && day <= today) byDay[day][item.group] += item.costUSD;
        byMonth[monthStart(day, zone)][item.group] += item.costUSD;
        byGroup[item.group] += item.costUSD;
        overview.containsEstimates = overview.containsEstimates || item.estimated;
    }

    // Days without costs get an entry with an empty map, so the list has no holes for them. A
    // calendar day that the zone skips entirely has no valid start and is left out.
    for (int offset = 0; offset < 30; ++offset) {
        const QDate day = firstDay.addDays(offset);
        const QDateTime start = dayStart(day, zone);
        if (start.isValid()) overview.days.append(Day{start, byDay.value(day)});
    }

    const QDateTime currentMonth = monthStart(today, zone);
    // QMap sorts by key, oldest first, so walking back from the end gives the newest month first.
    // The iterator steps before it is read because constEnd() points past the last entry.
    for (auto it = byMonth.constEnd(); it != byMonth.constBegin();) {
        --it;
        overview.months.append(Month{it.key(), it.value(), it.key() == currentMonth});
    }

    overview.providers = byGroup.keys();
    // The keys of a QHash come in no fixed order, so equal sums need the name to settle it: a 3, b
    // 3 and c 5 give c, a, b.
    std::sort(overview.providers.begin(), overview.providers.end(), [&](const QString& a, const QString& b) {
        const double ca = byGroup.value(a);
        const double cb = byGroup.value(b);
        return ca != cb ? ca > cb : a < b;
    });
    return overview;
}

double CostOverview::last30Days() const {
    double total = 0;
    for (const Day& day : days)
        total += day.total();
    return total;
}

QList<CostOverview::Month> CostOverview::recentMonths() const {
    return months.mid(0, shownMonths);
}

// With 14 months, the entries at index 12 and 13 are summed; with 12 or fewer the result is empty.
// The zone decides the year: a January that starts at midnight in Berlin is still December in UTC.
QList<CostOverview::YearTotal> CostOverview::olderYears(const QTimeZone& timeZone) const {
    const QTimeZone zone = usable(timeZone);
    QMap<int, double> byYear;
    for (qsizetype i = shownMonths; i < months.size(); ++i)
        byYear[localDate(months[i].start, zone).year()] += months[i].total();
    QList<YearTotal> years;
    for (auto it = byYear.constEnd(); it != byYear.constBegin();) {
        --it;
        years.append(YearTotal{it.key(), it.value()});
    }
    return years;
}

std::optional<CostOverview::Average> CostOverview::averagePerMonth(const QDateTime& now,
                                                                   const QTimeZone& timeZone) const {
    double earlierTotal = 0;
    int earlierCount = 0;
    for (const Month& month : months) {
        if (month.isCurrent) continue;
        earlierTotal += month.total();
        if (++earlierCount == shownMonths) break;
    }
    // Months without items have no entry and do not lower the mean: 6 and 10 with an empty month
    // between them give 8.
    if (earlierCount > 0) return Average{earlierTotal / earlierCount, false};

    const auto current =
        std::find_if(months.cbegin(), months.cend(), [](const Month& m) { return m.isCurrent; });
    if (current == months.cend()) return std::nullopt;
    const QDate date = localDate(now, usable(timeZone));
    if (!date.isValid()) return std::nullopt;
    // The days so far, today included, set the daily rate: a total of 5 on the 10th of a 30-day
    // month projects to 15.
    const int day = std::max(1, date.day());
    return Average{date.daysInMonth() * (current->total() / day), true};
}

} // namespace storage
