/*
 * Parses the text of an iCalendar recurrence rule and lists the instants of its series. fromText
 * collects the parts with their numbers mostly unchecked; Expansion drops values out of range and
 * fills in defaults from the start. occurrences then walks the periods by index from an anchor,
 * has Expansion::times list the wall-clock times of each, and converts these to instants in the
 * zone. Since the zone comes last, a 09:00 series stays at 09:00 when the offset changes. An
 * InstantBudget, if given, is charged for the days and times examined and stops the walk once
 * exhausted.
 */
#include "CalendarSources/RecurrenceRule.h"

#include "CalendarSources/ICSValues.h"

#include <QHash>
#include <algorithm>
#include <limits>

namespace calendarsources {

namespace {

// A whole decimal number with an optional sign, nothing else, within 64 bits.
std::optional<qint64> ruleInteger(QStringView text) {
    // An empty text and a lone sign both give none, as does any character besides the digits 0 to
    // 9 after the sign.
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
        // Tests for overflow before it happens. Division truncates toward zero, so the bound is
        // exact: for digit 8 it is -922337203685477580, which still fits the lowest value, and for
        // digit 9 it is one higher, so the same prefix is refused.
        if (value < (lowest + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart in 64 bits, so negating it would overflow.
        if (value == lowest)
            return std::nullopt;
        return -value;
    }
    return value;
}

// Expects upper case, which both callers provide; any other text, including an empty one, gives
// none.
std::optional<qint64> weekdayOfCode(const QString& code) {
    static const QHash<QString, qint64> codes = {{u"SU"_qs, 1}, {u"MO"_qs, 2}, {u"TU"_qs, 3}, {u"WE"_qs, 4},
                                                 {u"TH"_qs, 5}, {u"FR"_qs, 6}, {u"SA"_qs, 7}};
    const auto found = codes.constFind(code);
    if (found == codes.cend())
        return std::nullopt;
    return *found;
}

// Items that are not whole numbers are dropped one by one, so "1,x,3" gives 1 and 3. Ranges are
// checked later, in validValues.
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
    // Qt counts Monday = 1 to Sunday = 7. The remainder turns Sunday into 0 and so into 1, and
    // Monday into 1 and so into 2.
    return day.dayOfWeek() % 7 + 1;
}

// Upper bound on unit offsets: far beyond any date Qt can hold as a period start we care about.
constexpr qint64 largestOffset = qint64(std::numeric_limits<int>::max());

// The length of a period of the frequencies below a day, in seconds; 0 for the others.
qint64 secondsPerPeriod(RecurrenceRule::Frequency frequency) {
    // The result also serves as a switch: a value above 0 makes times and occurrences count in
    // seconds instead of calendar days.
    switch (frequency) {
    case RecurrenceRule::Frequency::secondly:
        return 1;
    case RecurrenceRule::Frequency::minutely:
        return 60;
    case RecurrenceRule::Frequency::hourly:
        return 3600;
    default:
        return 0;
    }
}

// The day on which the period `units` steps after the anchor begins, or none once it lies beyond
// what can be represented. Frequencies below a day have no such day and are counted in seconds by
// occurrences.
std::optional<QDate> addUnits(QDate anchor, RecurrenceRule::Frequency frequency, qint64 units) {
    // Keeps the multiplication by 7 for weeks far from overflow; months and years have a tighter
    // bound below because Qt takes them as int.
    if (units > largestOffset * 7)
        return std::nullopt;
    QDate result;
    switch (frequency) {
    case RecurrenceRule::Frequency::secondly:
    case RecurrenceRule::Frequency::minutely:
    case RecurrenceRule::Frequency::hourly:
        return std::nullopt;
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

// A wall-clock time of the series: its day and its second of the day.
struct LocalTime {
    // The defaulted comparison follows the order of the members, so the day must stay in front of
    // the second for times to sort chronologically.
    qint64 day = 0; // Julian day
    int second = 0;
    auto operator<=>(const LocalTime&) const = default;
};

bool listed(const QList<int>& values, int value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

// The valid members of a BY list: within [low, high], or within [-high, -low] where negative
// values count from the end.
QList<int> validValues(const QList<qint64>& values, int low, int high, bool negatives) {
    QList<int> kept;
    for (qint64 value : values) {
        // Zero is refused in lists that count from the end, since the negative range starts at -1.
        // With low 1 and high 31, the values 31 and -31 pass while 0, 32 and -32 do not.
        const bool valid = (value >= low && value <= high) || (negatives && value <= -std::max(low, 1) && value >= -high);
        // Duplicates are dropped here, so "BYHOUR=9,9" does not yield an instant twice.
        if (valid && !listed(kept, int(value)))
            kept.append(int(value));
    }
    return kept;
}

// The rule with its lists checked and the defaults RFC 5545 takes from the start filled in.
struct Expansion {
    RecurrenceRule::Frequency frequency;
    int weekStart = 2;
    QList<int> months;
    QList<int> weekNumbers;
    QList<int> yearDays;
    QList<int> monthDays;
    // Indexed by weekday 1 to 7, with slot 0 unused; entries of `byDay` must keep to that range.
    bool plainWeekdays[8] = {};
    // Tells whether a weekday condition exists at all, plain or with an ordinal. Without it,
    // wanted would have to reject days on the strength of empty lists.
    bool anyWeekday = false;
    QList<std::pair<int, int>> nthWeekdays; // ordinal, weekday
    QList<int> setPositions;
    QList<int> seconds; // seconds of the day, ascending
    // For the frequencies below a day: the BY lists as they are, and the start's minute and second.
    QList<int> hourList;
    // Both are sorted in the constructor because subDayTimes emits times in their order;
    // `hourList` is only searched and can stay as it is.
    QList<int> minuteList;
    QList<int> secondList;
    int startMinute = 0;
    int startSecond = 0;

    // Checks the lists, then fills gaps from the start. The defaults are set before the times of
    // day are combined and before a period is expanded, so the other methods can treat an empty
    // list as "no condition".
    Expansion(const RecurrenceRule& rule, QDate startDay, QTime startTime) : frequency(rule.frequency) {
        weekStart = int(rule.weekStart);
        months = validValues(rule.byMonth, 1, 12, false);
        weekNumbers = validValues(rule.byWeekNo, 1, 53, true);
        yearDays = validValues(rule.byYearDay, 1, 366, true);
        monthDays = validValues(rule.byMonthDay, 1, 31, true);
        // The bound is the number of seconds in a leap year, 31622400, which still fits an int.
        setPositions = validValues(rule.bySetPos, 1, 366 * 86400, true);
        const bool ordinalsCount = frequency == RecurrenceRule::Frequency::monthly ||
                                   frequency == RecurrenceRule::Frequency::yearly;
        for (const RecurrenceRule::WeekdayEntry& entry : rule.byDay) {
            const int weekday = int(entry.weekday);
            // Ordinals have a meaning only in monthly and yearly rules. Elsewhere "2MO" is read as
            // a plain Monday.
            if (!entry.ordinal || !ordinalsCount) {
                plainWeekdays[weekday] = true;
                anyWeekday = true;
            } else if (*entry.ordinal != 0 && *entry.ordinal >= -53 && *entry.ordinal <= 53) {
                nthWeekdays.append({int(*entry.ordinal), weekday});
                anyWeekday = true;
            }
        }
        // With no part that selects days, the start's own date supplies the choice. A monthly
        // series from 31 January gets the month day 31, so February, which has none, yields
        // nothing and is not moved to its last day.
        if (weekNumbers.isEmpty() && yearDays.isEmpty() && monthDays.isEmpty() && !anyWeekday) {
            switch (frequency) {
            case RecurrenceRule::Frequency::yearly:
                // A yearly rule with BYMONTH keeps those months and takes just the day of the
                // month from the start.
                if (months.isEmpty())
                    months = {startDay.month()};
                monthDays = {startDay.day()};
                break;
            case RecurrenceRule::Frequency::monthly:
                monthDays = {startDay.day()};
                break;
            case RecurrenceRule::Frequency::weekly:
                plainWeekdays[ruleWeekday(startDay)] = true;
                anyWeekday = true;
                break;
            case RecurrenceRule::Frequency::secondly:
            case RecurrenceRule::Frequency::minutely:
            case RecurrenceRule::Frequency::hourly:
            case RecurrenceRule::Frequency::daily:
                break;
            }
        }
        QList<int> hours = validValues(rule.byHour, 0, 23, false);
        QList<int> minutes = validValues(rule.byMinute, 0, 59, false);
        QList<int> secs = validValues(rule.bySecond, 0, 59, false);
        // Copied before the defaults below are filled in, since below a day an empty list has to
        // be told apart from one that names the start's value.
        hourList = hours;
        minuteList = minutes;
        secondList = secs;
        std::sort(minuteList.begin(), minuteList.end());
        std::sort(secondList.begin(), secondList.end());
        startMinute = startTime.minute();
        startSecond = startTime.second();
        if (hours.isEmpty())
            hours = {startTime.hour()};
        if (minutes.isEmpty())
            minutes = {startTime.minute()};
        if (secs.isEmpty())
            secs = {startTime.second()};
        // Each combination becomes a second of the day: BYHOUR=9,17 with BYMINUTE=0,30 and second
        // 0 gives 32400, 34200, 61200 and 63000.
        for (int h : hours)
            for (int m : minutes)
                for (int sec : secs)
                    seconds.append(h * 3600 + m * 60 + sec);
        std::sort(seconds.begin(), seconds.end());
    }

    // The most instants one period can hold.
    qint64 mostPerPeriod() const {
        // An upper bound and not a count: it ignores the day conditions. occurrences uses it to
        // tell whether COUNT could run out early, so it must never be too low.
        qint64 days = 1;
        switch (frequency) {
        case RecurrenceRule::Frequency::secondly:
            return 1;
        case RecurrenceRule::Frequency::minutely:
            return std::max<qsizetype>(1, secondList.size());
        case RecurrenceRule::Frequency::hourly:
            return std::max<qsizetype>(1, minuteList.size()) * std::max<qsizetype>(1, secondList.size());
        case RecurrenceRule::Frequency::daily:
            break;
        case RecurrenceRule::Frequency::weekly:
            days = 7;
            break;
        case RecurrenceRule::Frequency::monthly:
            days = 31;
            break;
        case RecurrenceRule::Frequency::yearly:
            days = 366;
            break;
        }
        const qint64 all = days * seconds.size();
        // BYSETPOS picks at most one time per position, so the number of positions is a bound too.
        return setPositions.isEmpty() ? all : std::min<qint64>(all, setPositions.size());
    }

    // Days since the week began, 0 to 6. Adding 7 keeps the remainder from going negative: with
    // weeks from Monday (2), Sunday (1) gives (1 - 2 + 7) % 7 = 6.
    int dayInWeek(QDate day) const { return int((ruleWeekday(day) - weekStart + 7) % 7); }

    bool inWeeks(QDate day) const {
        const QDate weekBegin = day.addDays(-dayInWeek(day));
        // A week belongs to the year that holds at least four of its days: the one of its fourth day.
        const int year = weekBegin.addDays(3).year();
        // 4 January is in week 1 and 28 December in the last week whichever day weeks begin on,
        // because week 1 must hold four days of the year.
        const QDate firstWeek = QDate(year, 1, 4).addDays(-dayInWeek(QDate(year, 1, 4)));
        const QDate lastWeek = QDate(year, 12, 28).addDays(-dayInWeek(QDate(year, 12, 28)));
        const int number = int(firstWeek.daysTo(weekBegin) / 7) + 1;
        const int total = int(firstWeek.daysTo(lastWeek) / 7) + 1;
        // The second test counts from the end: in a year of 52 weeks, week 52 is 52 - 52 - 1 = -1
        // and week 1 is -52.
        return listed(weekNumbers, number) || listed(weekNumbers, number - total - 1);
    }

    bool onWeekday(QDate day) const {
        const int weekday = int(ruleWeekday(day));
        if (plainWeekdays[weekday])
            return true;
        if (nthWeekdays.isEmpty())
            return false;
        // Ordinals count within the month in MONTHLY rules and in YEARLY ones with BYMONTH, else
        // within the year.
        QDate first;
        QDate last;
        if (frequency == RecurrenceRule::Frequency::monthly || !months.isEmpty()) {
            first = QDate(day.year(), day.month(), 1);
            last = first.addDays(day.daysInMonth() - 1);
        } else {
            first = QDate(day.year(), 1, 1);
            last = QDate(day.year(), 12, 31);
        }
        // In a month of 31 days, the 15th has 14 days before it and is the third of its weekday
        // from the start. The 25th has 6 days after it and is the last (-1), while the 24th has 7
        // and is the one before (-2).
        const int fromStart = int(first.daysTo(day) / 7) + 1;
        const int fromEnd = -int(day.daysTo(last) / 7) - 1;
        for (const auto& [ordinal, wanted] : nthWeekdays) {
            if (wanted == weekday && (ordinal == fromStart || ordinal == fromEnd))
                return true;
        }
        return false;
    }

    // The conditions are joined by "and", and an empty list sets none. The month test is the
    // cheapest and comes first; the week computation runs only for rules with BYWEEKNO.
    bool wanted(QDate day) const {
        int year = 0;
        int month = 0;
        int dayOfMonth = 0;
        day.getDate(&year, &month, &dayOfMonth);
        if (!months.isEmpty() && !listed(months, month))
            return false;
        // A day matches by its number or by its distance from the end: the 30th of a month of 30
        // days is also 30 - 30 - 1 = -1.
        if (!monthDays.isEmpty() && !listed(monthDays, dayOfMonth) &&
            !listed(monthDays, dayOfMonth - day.daysInMonth() - 1))
            return false;
        if (!weekNumbers.isEmpty() && !inWeeks(day))
            return false;
        if (!yearDays.isEmpty()) {
            const int ofYear = day.dayOfYear();
            if (!listed(yearDays, ofYear) && !listed(yearDays, ofYear - day.daysInYear() - 1))
                return false;
        }
        if (anyWeekday && !onWeekday(day))
            return false;
        return true;
    }

    // The times of a period below a day: BYHOUR, BYMINUTE and BYSECOND limit what the period fixes
    // and expand what it does not.
    QList<LocalTime> subDayTimes(LocalTime periodStart, InstantBudget* budget) const {
        // An empty result can mean a spent budget or a period that the rule leaves out;
        // occurrences tells them apart by `budget->exhausted`.
        QList<LocalTime> all;
        if ((budget && !budget->takeDays(1)) || !wanted(QDate::fromJulianDay(periodStart.day)))
            return all;
        const int hour = periodStart.second / 3600;
        const int minute = periodStart.second / 60 % 60;
        const int second = periodStart.second % 60;
        if (!hourList.isEmpty() && !listed(hourList, hour))
            return all;
        // Starts with what the period itself fixes. An hourly period fixes only its hour, so
        // BYMINUTE expands it; for minutely and secondly ones BYMINUTE is a filter. BYSECOND
        // expands all but secondly periods. Hourly with BYMINUTE=0,30 therefore gives two times
        // per hour.
        QList<int> minutes{minute};
        QList<int> secs{second};
        if (frequency == RecurrenceRule::Frequency::hourly)
            minutes = minuteList.isEmpty() ? QList<int>{startMinute} : minuteList;
        else if (!minuteList.isEmpty() && !listed(minuteList, minute))
            return all;
        if (frequency != RecurrenceRule::Frequency::secondly)
            secs = secondList.isEmpty() ? QList<int>{startSecond} : secondList;
        else if (!secondList.isEmpty() && !listed(secondList, second))
            return all;
        for (int m : minutes) {
            for (int sec : secs) {
                if (budget && !budget->take())
                    return {};
                all.append({periodStart.day, hour * 3600 + m * 60 + sec});
            }
        }
        return all;
    }

    // The wall-clock times of the period that begins at `periodStart`, ascending, BYSETPOS applied.
    // Each one examined is charged to `budget`; nothing when it is spent.
    QList<LocalTime> times(LocalTime periodBegin, InstantBudget* budget) const {
        // The part below a day must branch off first, since its period begins at a second within a
        // day, which the loop over days would ignore.
        if (secondsPerPeriod(frequency) > 0)
            return chosen(subDayTimes(periodBegin, budget));
        const QDate periodStart = QDate::fromJulianDay(periodBegin.day);
        qint64 length = 1;
        switch (frequency) {
        case RecurrenceRule::Frequency::secondly:
        case RecurrenceRule::Frequency::minutely:
        case RecurrenceRule::Frequency::hourly:
        case RecurrenceRule::Frequency::daily:
            break;
        case RecurrenceRule::Frequency::weekly:
            length = 7;
            break;
        case RecurrenceRule::Frequency::monthly:
            length = periodStart.daysInMonth();
            break;
        case RecurrenceRule::Frequency::yearly:
            length = periodStart.daysInYear();
            break;
        }
        QList<LocalTime> all;
        for (qint64 offset = 0; offset < length; ++offset) {
            const QDate day = periodStart.addDays(offset);
            // A month that BYMONTH leaves out is passed over whole.
            if (!months.isEmpty() && day.day() == 1 && !listed(months, day.month())) {
                if (budget && !budget->takeDays(1))
                    return {};
                // Moves to the month's last day, and the loop's own step then reaches the next
                // month: from 1 January, offset 0 becomes 30 and then 31, which is 1 February. In
                // a weekly period this simply ends the loop, as the remaining days lie in the same
                // month.
                offset += day.daysInMonth() - 1;
                continue;
            }
            if (budget && !budget->takeDays(1))
                return {};
            if (!wanted(day))
                continue;
            // Days and `seconds` both ascend, so the list is in order without sorting; chosen and
            // occurrences rely on that.
            for (int second : seconds) {
                if (budget && !budget->take())
                    return {};
                all.append({day.toJulianDay(), second});
            }
        }
        return chosen(std::move(all));
    }

    // Applies BYSETPOS to the ordered times of one period. Positive positions count from 1 and
    // negative ones from the end: among 23 times, 1 is index 0 and -1 is index 22. Positions
    // outside the set are ignored.
    QList<LocalTime> chosen(QList<LocalTime> all) const {
        if (setPositions.isEmpty())
            return all;
        QList<LocalTime> chosen;
        const qsizetype size = all.size();
        for (int position : setPositions) {
            const qsizetype index = position > 0 ? position - 1 : size + position;
            if (index >= 0 && index < size)
                chosen.append(all.at(index));
        }
        // Positions may come in any order, and two may name the same time, as 1 and -1 do in a set
        // of one.
        std::sort(chosen.begin(), chosen.end());
        chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
        return chosen;
    }
};

} // namespace

// The names are those of the FREQ values and are also what frequencyFromString compares with, so a
// new frequency must be added in both places.
QString toString(RecurrenceRule::Frequency frequency) {
    switch (frequency) {
    case RecurrenceRule::Frequency::secondly:
        return u"SECONDLY"_qs;
    case RecurrenceRule::Frequency::minutely:
        return u"MINUTELY"_qs;
    case RecurrenceRule::Frequency::hourly:
        return u"HOURLY"_qs;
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

// Matches exact upper case only; fromText raises the case beforehand.
std::optional<RecurrenceRule::Frequency> frequencyFromString(const QString& raw) {
    for (auto frequency : {RecurrenceRule::Frequency::secondly, RecurrenceRule::Frequency::minutely,
                           RecurrenceRule::Frequency::hourly, RecurrenceRule::Frequency::daily,
                           RecurrenceRule::Frequency::weekly, RecurrenceRule::Frequency::monthly,
                           RecurrenceRule::Frequency::yearly}) {
        if (toString(frequency) == raw)
            return frequency;
    }
    return std::nullopt;
}

// Tolerant by design of the parts it can do without: pieces lacking a name or a value are skipped,
// and unknown names have no effect. Only a missing or unknown FREQ makes the whole rule
// unreadable.
std::optional<RecurrenceRule> RecurrenceRule::fromText(const QString& value) {
    QHash<QString, QString> parts;
    for (QStringView piece : QStringView(value).split(u';', Qt::SkipEmptyParts)) {
        const qsizetype equals = piece.indexOf(u'=');
        if (equals <= 0 || equals == piece.size() - 1)
            continue;
        // Names are compared in upper case, and a name that occurs twice keeps its last value.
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
    // A missing, unreadable, zero or negative interval becomes 1, so the walk through the periods
    // always advances.
    rule.interval = std::max<qint64>(1, ruleInteger(parts.value(u"INTERVAL"_qs)).value_or(1));
    if (parts.contains(u"COUNT"_qs))
        rule.count = ruleInteger(parts.value(u"COUNT"_qs));
    if (parts.contains(u"UNTIL"_qs)) {
        const ICSCalendar::Property until{u"UNTIL"_qs, {}, parts.value(u"UNTIL"_qs)};
        // A date without a time includes that whole day, so its end moves 86399 s on, from
        // 00:00:00 to 23:59:59.
        if (std::optional<ICSCalendar::DateValue> read = ICSCalendar::date(until))
            rule.until = read->isDateOnly ? read->instant.addSecs(86399) : read->instant;
    }
    for (QStringView item : QStringView(parts.value(u"BYDAY"_qs)).split(u',', Qt::SkipEmptyParts)) {
        // The weekday code is the last two characters and the ordinal whatever precedes it: "-1FR"
        // splits into "-1" and "FR", while "MO" leaves an empty ordinal and means every Monday.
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
    rule.bySetPos = integerList(parts.value(u"BYSETPOS"_qs));
    rule.byWeekNo = integerList(parts.value(u"BYWEEKNO"_qs));
    rule.byYearDay = integerList(parts.value(u"BYYEARDAY"_qs));
    rule.byHour = integerList(parts.value(u"BYHOUR"_qs));
    rule.byMinute = integerList(parts.value(u"BYMINUTE"_qs));
    rule.bySecond = integerList(parts.value(u"BYSECOND"_qs));
    if (std::optional<qint64> weekStart = weekdayOfCode(parts.value(u"WKST"_qs).trimmed().toUpper()))
        rule.weekStart = *weekStart;
    return rule;
}

// Returns the start and the later instants of the series in ascending order, none after `limit`. A
// start after `limit` gives an empty list. `notBefore` only permits skipping earlier periods: the
// start and some instants shortly before it may still be in the result.
QList<QDateTime> RecurrenceRule::occurrences(const QDateTime& start, const ICSCalendar::Zone& timeZone, const QDateTime& limit,
                                             const std::optional<QDateTime>& notBefore, InstantBudget* budget) const {
    QList<QDateTime> result;
    // The start is always the first occurrence, whether the rule produces it or not.
    if (start > limit)
        return result;
    result.append(start);
    const QDateTime local = timeZone.wallClock(start);
    const QDate startDay = local.date();
    // Rebuilt from whole seconds, because the rule knows nothing finer and milliseconds would
    // upset the comparison with `startLocal`.
    const QTime timeOfDay = QTime(local.time().hour(), local.time().minute(), local.time().second());
    const LocalTime startLocal{startDay.toJulianDay(), timeOfDay.msecsSinceStartOfDay() / 1000};
    const QDateTime endBound = until && *until < limit ? *until : limit;
    // The start itself uses up the first count, so COUNT=1 is complete here.
    if (count && *count <= 1)
        return result;

    QDate anchor = startDay;
    const qint64 unitSeconds = secondsPerPeriod(frequency);
    // Below a day, periods are counted on the wall clock from the start's hour, minute or second.
    const qint64 anchorSecond = unitSeconds > 0 ? startLocal.day * 86400 + startLocal.second / unitSeconds * unitSeconds : 0;
    switch (frequency) {
    case Frequency::secondly:
    case Frequency::minutely:
    case Frequency::hourly:
    case Frequency::daily:
        break;
    case Frequency::weekly:
        // Goes back to the first day of the start's week. This decides which weeks an interval of
        // 2 hits, so WKST can change the result of such rules.
        anchor = startDay.addDays(-((ruleWeekday(startDay) - weekStart + 7) % 7));
        break;
    case Frequency::monthly:
        // Anchoring on the 1st matters for addUnits: adding a month to the 31st would be shortened
        // to the last day of a shorter month, while the 1st exists in each.
        anchor = QDate(startDay.year(), startDay.month(), 1);
        break;
    case Frequency::yearly:
        anchor = QDate(startDay.year(), 1, 1);
        break;
    }
    // The inverse of addUnits: how many units, not yet divided by the interval, lie between the
    // anchor and a day. It is used only to estimate where to begin and end, so days before the
    // anchor may give a negative value.
    auto unitsTo = [&](QDate day) -> qint64 {
        switch (frequency) {
        case Frequency::secondly:
        case Frequency::minutely:
        case Frequency::hourly:
            return (day.toJulianDay() * 86400 - anchorSecond) / unitSeconds;
        case Frequency::daily:
            return anchor.daysTo(day);
        case Frequency::weekly:
            return anchor.daysTo(day) / 7;
        case Frequency::monthly:
            return (qint64(day.year()) - anchor.year()) * 12 + day.month() - anchor.month();
        case Frequency::yearly:
            return qint64(day.year()) - anchor.year();
        }
        return 0;
    };

    const Expansion expansion(*this, startDay, timeOfDay);
    // Begins at 1 for the start, which is already in the result.
    qint64 emitted = 1;
    qint64 firstPeriod = 0;
    bool countSkipped = false;
    // Days before this one hold only instants before `notBefore`, whatever the zone's offsets.
    std::optional<qint64> earlyDay;
    if (notBefore && interval > 0) {
        const QDate early = timeZone.wallClock(*notBefore).date().addDays(-2);
        earlyDay = early.toJulianDay();
        // The period holding `early` and the one before it are examined.
        firstPeriod = std::clamp<qint64>(unitsTo(early) / interval - 1, 0, maximumPeriods);
        if (count && firstPeriod > 0) {
            // Skipped periods need not be counted when COUNT cannot run out before the limit.
            const QDate lastDay = timeZone.wallClock(limit).date().addDays(2);
            const qint64 periods = std::clamp<qint64>(unitsTo(lastDay) / interval + 2, 0, maximumPeriods);
            const qint64 most = expansion.mostPerPeriod();
            // True when the skipped periods must be counted after all. For a daily COUNT=10 with
            // one time a day, (10 - 1) / 1 = 9, so more than 9 periods up to the limit could use
            // up the count and the walk begins at 0. Otherwise the count cannot run out and
            // skipping does no harm.
            countSkipped = most > 0 && periods > (*count - 1) / most;
        }
    }
    qint64 k = countSkipped ? 0 : firstPeriod;
    for (; k < maximumPeriods; ++k) {
        // Guards the product `k * interval` used below against overflow, since the interval comes
        // from the rule's text and may be huge.
        if (interval > 0 && k > std::numeric_limits<qint64>::max() / interval)
            break;
        std::optional<LocalTime> periodStart;
        if (unitSeconds > 0) {
            constexpr qint64 farthest = qint64(1) << 50;
            // Bounds the distance in seconds before it is multiplied out, so `at` stays within 64
            // bits.
            if (k * interval > farthest / unitSeconds)
                break;
            const qint64 at = anchorSecond + k * interval * unitSeconds;
            periodStart = LocalTime{at / 86400, int(at % 86400)};
        } else if (const std::optional<QDate> day = addUnits(anchor, frequency, k * interval)) {
            // Each period is computed from the anchor and not from the one before it, so no
            // rounding can build up along the series.
            periodStart = LocalTime{day->toJulianDay(), 0};
        }
        if (!periodStart)
            break;
        const std::optional<QDateTime> periodInstant = ICSCalendar::instantOf(
            QDate::fromJulianDay(periodStart->day), QTime(0, 0).addSecs(periodStart->second), timeZone);
        // Periods ascend, so nothing after this one can lie within the bound. A period start that
        // has no instant in the zone does not end the walk.
        if (periodInstant && *periodInstant > endBound)
            break;
        const QList<LocalTime> times = expansion.times(*periodStart, budget);
        // The list is empty or partial once the budget is spent, so it is discarded and the
        // instants found so far are returned.
        if (budget && budget->exhausted)
            break;
        for (const LocalTime& time : times) {
            // Drops times up to the start in its own period. This happens after BYSETPOS, whose
            // positions therefore refer to the full period and not to the rest after the start.
            if (time <= startLocal)
                continue;
            // Counted before the early-day test below, so instants too early to be listed still
            // use up COUNT.
            ++emitted;
            if (count && emitted > *count)
                return result;
            // Instants days before `notBefore` are counted, not computed.
            if (earlyDay && time.day < *earlyDay)
                continue;
            const std::optional<QDateTime> instant =
                ICSCalendar::instantOf(QDate::fromJulianDay(time.day), QTime(0, 0).addSecs(time.second), timeZone);
            // A change of offset can map a later wall-clock time to an instant that does not exist
            // or is not after the start. Such a time is no occurrence, so its count is taken back.
            if (!instant || *instant <= start) {
                --emitted;
                continue;
            }
            if (*instant > endBound)
                return result;
            result.append(*instant);
        }
    }
    // Every period up to the limit was examined and the series still goes on before `limit`
    // (a series from 1900 by the minute is cut before today).
    if (budget && k >= maximumPeriods)
        budget->seriesCut = true;
    return result;
}

} // namespace calendarsources
