#pragma once

#include "CalendarSources/ICSValues.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace calendarsources {

// A feed's allowance of generated instants, shared by the expansions of all its series, so that a
// hostile feed costs a bounded amount of work.
// Days looked at cost too (far less than an instant), so that rules that match little stay bounded.
struct InstantBudget {
    static constexpr qint64 defaultDays = 5'000'000;

    qint64 remaining = 0;
    bool exhausted = false;
    qint64 daysRemaining = defaultDays;
    // A series ran into its limit of periods before the end of the range asked for: what lies
    // beyond is missing, as when the allowance is spent, but the other series go on.
    bool seriesCut = false;
    // One more instant generated; false once the allowance is spent.
    bool take() {
        if (remaining <= 0) {
            exhausted = true;
            return false;
        }
        --remaining;
        return true;
    }
    // `days` more days looked at; false once their allowance is spent.
    bool takeDays(qint64 days) {
        if (daysRemaining < days) {
            exhausted = true;
            return false;
        }
        daysRemaining -= days;
        return true;
    }
};

// An RRULE as RFC 5545 reads it, SECONDLY to YEARLY: INTERVAL, COUNT, UNTIL, WKST
// and every BY part (BYSETPOS, BYMONTH, BYWEEKNO, BYYEARDAY, BYMONTHDAY, BYDAY with ordinals where
// they count, BYHOUR, BYMINUTE, BYSECOND). Each expansion examines a bounded number of periods, so a
// rule without end stays cheap.
struct RecurrenceRule {
    enum class Frequency { secondly, minutely, hourly, daily, weekly, monthly, yearly };

    struct WeekdayEntry {
        std::optional<qint64> ordinal;
        qint64 weekday = 1; // 1 = Sunday … 7 = Saturday
        bool operator==(const WeekdayEntry&) const = default;
    };

    static constexpr int maximumPeriods = 20000;

    Frequency frequency = Frequency::daily;
    qint64 interval = 1;
    std::optional<qint64> count;
    std::optional<QDateTime> until;
    QList<WeekdayEntry> byDay;
    QList<qint64> byMonthDay;
    QList<qint64> byMonth;
    QList<qint64> bySetPos;
    QList<qint64> byWeekNo;
    QList<qint64> byYearDay;
    QList<qint64> byHour;
    QList<qint64> byMinute;
    QList<qint64> bySecond;
    qint64 weekStart = 2; // WKST, Monday unless the rule says otherwise

    // Nothing when FREQ is missing or none of the seven frequencies.
    static std::optional<RecurrenceRule> fromText(const QString& value);

    // The start instants from `start` up to the earlier of `until` and `limit`, computed in `timeZone`.
    // `start` itself is always the first (when it lies before `limit`), also when the rule would
    // not produce it, and it counts towards COUNT. With `notBefore`, periods that end days before it
    // are not examined where COUNT cannot end the series before `limit` or the skipped periods are
    // counted without being expanded: instants before `notBefore` may be missing, every later one
    // is there, and the limit of periods still counts from `start`. `budget`, when given, is charged
    // one per instant generated; expansion stops when it is spent. Where that limit ends the series
    // before `limit`, the budget's `seriesCut` says so.
    QList<QDateTime> occurrences(const QDateTime& start, const ICSCalendar::Zone& timeZone, const QDateTime& limit,
                                 const std::optional<QDateTime>& notBefore = std::nullopt,
                                 InstantBudget* budget = nullptr) const;
};

QString toString(RecurrenceRule::Frequency frequency);
std::optional<RecurrenceRule::Frequency> frequencyFromString(const QString& raw);

} // namespace calendarsources
