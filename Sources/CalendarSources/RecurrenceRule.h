#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace calendarsources {

// The RRULE subset we expand: DAILY to YEARLY with INTERVAL, COUNT, UNTIL, BYDAY (with ordinals),
// BYMONTHDAY and BYMONTH. Each expansion examines a bounded number of periods, so a rule without
// end stays cheap.
struct RecurrenceRule {
    enum class Frequency { daily, weekly, monthly, yearly };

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

    // Nothing when FREQ is missing or none of the four frequencies.
    static std::optional<RecurrenceRule> fromText(const QString& value);

    // The start instants from `start` up to the earlier of `until` and `limit`, computed in `timeZone`.
    // With `notBefore` and no COUNT, periods that end days before it are not examined: instants
    // before `notBefore` may be missing, every later one is there, and the limit of periods
    // still counts from `start`.
    QList<QDateTime> occurrences(const QDateTime& start, const QTimeZone& timeZone, const QDateTime& limit,
                                 const std::optional<QDateTime>& notBefore = std::nullopt) const;
};

QString toString(RecurrenceRule::Frequency frequency);
std::optional<RecurrenceRule::Frequency> frequencyFromString(const QString& raw);

} // namespace calendarsources
