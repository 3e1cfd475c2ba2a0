#pragma once

#include "Storage/Library/History.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace app {

// The period choice of the history page.
struct HistoryPeriod {
    enum class Kind { all, last30, last90, year, month, custom };
    Kind kind = Kind::all;
    int year = 0;  // year and month
    int month = 0; // month: 1 to 12

    static HistoryPeriod ofYear(int year) { return {Kind::year, year, 0}; }
    static HistoryPeriod ofMonth(int year, int month) { return {Kind::month, year, month}; }
    bool operator==(const HistoryPeriod&) const = default;
};

// The history page's pure rules: periods as date limits, the texts of the count line, the empty
// state and the filter bar's titles. Dates in the current locale and the system time zone. Any
// thread, except monthNames() and monthName(), which read the names once on first use.
namespace HistoryRules {

struct Bounds {
    std::optional<QDateTime> from;
    std::optional<QDateTime> to; // exclusive
    bool operator==(const Bounds&) const = default;
};

// The limits of `period`, with "today" the start of the local day of `now`; `custom` runs from
// the start of the day of `customFrom` to the start of the day after `customTo`.
Bounds bounds(const HistoryPeriod& period, const QDateTime& customFrom, const QDateTime& customTo,
              const QDateTime& now);

// The custom range's first day when the page opens: three calendar months before `now`.
QDateTime defaultCustomFrom(const QDateTime& now);

bool isFiltered(const HistoryPeriod& period, const storage::HistoryQuery& query, const QString& search);

// "1 Meeting", else the number and " Meetings".
QString countText(qint64 total);
QString emptyText(qint64 total, bool filtered);

// The locale's stand-alone month names from ICU, read once per process.
const QStringList& monthNames();
// The name of month `month` (1-based), or the number in digits when the locale has none.
QString monthName(int month);
QString periodTitle(const HistoryPeriod& period);

} // namespace HistoryRules
} // namespace app
