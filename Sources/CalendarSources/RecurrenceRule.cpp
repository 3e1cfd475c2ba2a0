#include "CalendarSources/RecurrenceRule.h"

#include "CalendarSources/ICSValues.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace calendarsources {

namespace {

// A whole decimal number with an optional sign, nothing else, within 64 bits.
std::optional<qint64> ruleInteger(QStringView text) {
    if (text.isEmpty())
        return std::nullopt;
    bool negative = false;
    if (text.front() == u'+' || text.front() == u'-') {
        negative = text.front() == u'-';
        text = text.mid(1);
    }
    if (text.isEmpty())
        return std::nullopt;
    // Accumulated negatively so that the smallest value reads too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (QChar ch : text) {
        if (ch < u'0' || ch > u'9')
            return std::nullopt;
        const int digit = ch.unicode() - u'0';
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}

std::optional<qint64> weekdayOfCode(const QString& code) {
    static const QHash<QString, qint64> codes = {{u"SU"_qs, 1}, {u"MO"_qs, 2}, {u"TU"_qs, 3}, {u"WE"_qs, 4},
                                                 {u"TH"_qs, 5}, {u"FR"_qs, 6}, {u"SA"_qs, 7}};
    const auto found = codes.constFind(code);
    if (found == codes.cend())
        return std::nullopt;
    return *found;
}

QList<qint64> integerList(const QString& value) {
    QList<qint64> numbers;
    for (QStringView item : QStringView(value).split(u',', Qt::SkipEmptyParts)) {
        if (std::optional<qint64> number = ruleInteger(item))
            numbers.append(*number);
    }
    return numbers;
}

// Sunday = 1 … Saturday = 7, as the rule counts.
qint64 ruleWeekday(QDate day) {
    return day.dayOfWeek() % 7 + 1;
}

// Upper bound on unit offsets: far beyond any date Qt can hold as a period start we care about.
constexpr qint64 largestOffset = qint64(std::numeric_limits<int>::max());

std::optional<QDate> addUnits(QDate anchor, RecurrenceRule::Frequency frequency, qint64 units) {
    if (units > largestOffset * 7)
        return std::nullopt;
    QDate result;
    switch (frequency) {
    case RecurrenceRule::Frequency::daily:
        result = anchor.addDays(units);
        break;
    case RecurrenceRule::Frequency::weekly:
        result = anchor.addDays(units * 7);
        break;
    case RecurrenceRule::Frequency::monthly:
        if (units > largestOffset)
            return std::nullopt;
        result = anchor.addMonths(int(units));
        break;
    case RecurrenceRule::Frequency::yearly:
        if (units > largestOffset)
            return std::nullopt;
        result = anchor.addYears(int(units));
        break;
    }
    if (!result.isValid())
        return std::nullopt;
    return result;
}

struct Expansion {
    const RecurrenceRule& rule;
    QDate startDay;

    QList<QDate> monthDays(QDate monthStart) const {
        const qint64 length = monthStart.daysInMonth();
        QList<QDate> selected;
        if (length <= 0)
            return selected;
        if (!rule.byMonthDay.isEmpty()) {
            for (qint64 value : rule.byMonthDay) {
                if (value >= 1 && value <= length)
                    selected.append(monthStart.addDays(value - 1));
                else if (value <= -1 && length + value + 1 >= 1)
                    selected.append(monthStart.addDays(length + value));
            }
        } else if (!rule.byDay.isEmpty()) {
            for (const RecurrenceRule::WeekdayEntry& entry : rule.byDay) {
                QList<QDate> matching;
                for (qint64 d = 0; d < length; ++d) {
                    const QDate day = monthStart.addDays(d);
                    if (ruleWeekday(day) == entry.weekday)
                        matching.append(day);
                }
                if (!entry.ordinal) {
                    selected.append(matching);
                } else if (*entry.ordinal >= 1 && *entry.ordinal <= matching.size()) {
                    selected.append(matching.at(*entry.ordinal - 1));
                } else if (*entry.ordinal <= -1 && -*entry.ordinal <= matching.size()) {
                    selected.append(matching.at(matching.size() + *entry.ordinal));
                }
            }
        } else {
            if (startDay.day() <= length)
                selected.append(monthStart.addDays(startDay.day() - 1));
            return selected;
        }
        std::stable_sort(selected.begin(), selected.end());
        return selected;
    }

    QList<QDate> days(QDate periodStart) const {
        switch (rule.frequency) {
        case RecurrenceRule::Frequency::daily: {
            if (rule.byDay.isEmpty())
                return {periodStart};
            for (const auto& entry : rule.byDay) {
                if (entry.weekday == ruleWeekday(periodStart))
                    return {periodStart};
            }
            return {};
        }
        case RecurrenceRule::Frequency::weekly: {
            QList<QDate> selected;
            for (int offset = 0; offset < 7; ++offset) {
                const QDate day = periodStart.addDays(offset);
                const qint64 weekday = ruleWeekday(day);
                const bool wanted =
                    rule.byDay.isEmpty()
                        ? weekday == ruleWeekday(startDay)
                        : std::any_of(rule.byDay.begin(), rule.byDay.end(),
                                      [&](const auto& entry) { return entry.weekday == weekday; });
                if (wanted)
                    selected.append(day);
            }
            return selected;
        }
        case RecurrenceRule::Frequency::monthly:
            return monthDays(periodStart);
        case RecurrenceRule::Frequency::yearly: {
            QList<qint64> months = rule.byMonth;
            if (months.isEmpty())
                months = {startDay.month()};
            std::stable_sort(months.begin(), months.end());
            QList<QDate> selected;
            for (qint64 month : months) {
                const qint64 offset = month - 1;
                if (offset > largestOffset || offset < -largestOffset)
                    continue;
                const QDate monthStart = periodStart.addMonths(int(offset));
                if (monthStart.isValid())
                    selected.append(monthDays(monthStart));
            }
            return selected;
        }
        }
        return {};
    }
};

} // namespace

QString toString(RecurrenceRule::Frequency frequency) {
    switch (frequency) {
    case RecurrenceRule::Frequency::daily:
        return u"DAILY"_qs;
    case RecurrenceRule::Frequency::weekly:
        return u"WEEKLY"_qs;
    case RecurrenceRule::Frequency::monthly:
        return u"MONTHLY"_qs;
    case RecurrenceRule::Frequency::yearly:
        return u"YEARLY"_qs;
    }
    return {};
}

std::optional<RecurrenceRule::Frequency> frequencyFromString(const QString& raw) {
    for (auto frequency : {RecurrenceRule::Frequency::daily, RecurrenceRule::Frequency::weekly,
                           RecurrenceRule::Frequency::monthly, RecurrenceRule::Frequency::yearly}) {
        if (toString(frequency) == raw)
            return frequency;
    }
    return std::nullopt;
}

std::optional<RecurrenceRule> RecurrenceRule::fromText(const QString& value) {
    QHash<QString, QString> parts;
    for (QStringView piece : QStringView(value).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        parts.insert(piece.left(equals).toString().toUpper(), piece.mid(equals + 1).toString());
    }
    const auto frequencyText = parts.constFind(u"FREQ"_qs);
    if (frequencyText == parts.cend())
        return std::nullopt;
    const std::optional<Frequency> frequency = frequencyFromString(frequencyText->toUpper());
    if (!frequency)
        return std::nullopt;

    RecurrenceRule rule;
    rule.frequency = *frequency;
    rule.interval = std::max<qint64>(1, ruleInteger(parts.value(u"INTERVAL"_qs)).value_or(1));
    if (parts.contains(u"COUNT"_qs))
        rule.count = ruleInteger(parts.value(u"COUNT"_qs));
    if (parts.contains(u"UNTIL"_qs)) {
        const ICSCalendar::Property until{u"UNTIL"_qs, {}, parts.value(u"UNTIL"_qs)};
        if (std::optional<ICSCalendar::DateValue> read = ICSCalendar::date(until))
            rule.until = read->isDateOnly ? read->instant.addSecs(86399) : read->instant;
    }
    for (QStringView item : QStringView(parts.value(u"BYDAY"_qs)).split(u',', Qt::SkipEmptyParts)) {
        const qsizetype codeLength = std::min<qsizetype>(2, item.size());
        const std::optional<qint64> weekday = weekdayOfCode(item.right(codeLength).toString().toUpper());
        if (!weekday)
            continue;
        const QStringView ordinalText = item.left(item.size() - codeLength);
        std::optional<qint64> ordinal;
        if (!ordinalText.isEmpty())
            ordinal = ruleInteger(ordinalText);
        rule.byDay.append({ordinal, *weekday});
    }
    rule.byMonthDay = integerList(parts.value(u"BYMONTHDAY"_qs));
    rule.byMonth = integerList(parts.value(u"BYMONTH"_qs));
    return rule;
}

QList<QDateTime> RecurrenceRule::occurrences(const QDateTime& start, const QTimeZone& timeZone,
                                             const QDateTime& limit, const std::optional<QDateTime>& notBefore) const {
    QList<QDateTime> result;
    const QDateTime local = start.toTimeZone(timeZone);
    const QDate startDay = local.date();
    const QTime timeOfDay = QTime(local.time().hour(), local.time().minute(), local.time().second());
    const QDateTime endBound = until && *until < limit ? *until : limit;

    QDate anchor = startDay;
    switch (frequency) {
    case Frequency::daily:
        break;
    case Frequency::weekly:
        anchor = startDay.addDays(-(startDay.dayOfWeek() - 1));
        break;
    case Frequency::monthly:
        anchor = QDate(startDay.year(), startDay.month(), 1);
        break;
    case Frequency::yearly:
        anchor = QDate(startDay.year(), 1, 1);
        break;
    }

    const Expansion expansion{*this, startDay};
    qint64 emitted = 0;
    qint64 firstPeriod = 0;
    if (notBefore && !count && interval > 0) {
        // Every day of a skipped period lies at least two days before the one of `notBefore`, so
        // each of its instants does too, whatever the zone's offsets.
        const QDate early = notBefore->toTimeZone(timeZone).date().addDays(-2);
        qint64 units = 0;
        switch (frequency) {
        case Frequency::daily:
            units = anchor.daysTo(early);
            break;
        case Frequency::weekly:
            units = anchor.daysTo(early) / 7;
            break;
        case Frequency::monthly:
            units = (qint64(early.year()) - anchor.year()) * 12 + early.month() - anchor.month();
            break;
        case Frequency::yearly:
            units = qint64(early.year()) - anchor.year();
            break;
        }
        // The period holding `early` and the one before it are examined.
        firstPeriod = std::clamp<qint64>(units / interval - 1, 0, maximumPeriods);
    }
    for (qint64 k = firstPeriod; k < maximumPeriods; ++k) {
        if (interval > 0 && k > std::numeric_limits<qint64>::max() / interval)
            break;
        const std::optional<QDate> periodStart = addUnits(anchor, frequency, k * interval);
        if (!periodStart)
            break;
        const std::optional<QDateTime> periodInstant = ICSCalendar::instantOf(*periodStart, QTime(0, 0), timeZone);
        if (periodInstant && *periodInstant > endBound)
            break;
        for (const QDate& day : expansion.days(*periodStart)) {
            const std::optional<QDateTime> instant = ICSCalendar::instantOf(day, timeOfDay, timeZone);
            if (!instant)
                continue;
            if (*instant < start)
                continue;
            if (*instant > endBound)
                return result;
            ++emitted;
            if (count && emitted > *count)
                return result;
            result.append(*instant);
        }
    }
    return result;
}

} // namespace calendarsources
