/*
 * Turns a short German or English date phrase into a UTC due date by trying a fixed series of
 * rules and taking the first that yields one. The phrase is trimmed, lower-cased and given to a
 * reader built for one reference time and zone, which settles today's date once for its rules.
 * Days spelled with numbers end in atTwelve, days counted from today end in noon, and both turn an
 * invalid day into no result. The opposite direction writes a date as German weekday, day and
 * month, with the same fallback for an invalid zone.
 */
#include "Storage/People/DueDateParser.h"

#include "Support/Regex.h"

#include <array>

namespace storage::DateParser {

namespace {

using support::Regex;

// Measured in elapsed seconds, not calendar days; a date exactly this far back still counts as
// recent.
constexpr qint64 pastLimitSeconds = 60 * 24 * 3600;

const Regex& isoDate() {
    // Built on the first call and kept; the dereference relies on the pattern compiling.
    static const Regex pattern = *Regex::make(QStringLiteral(R"((\d{4})-(\d{2})-(\d{2}))"));
    return pattern;
}

const Regex& dottedDate() {
    // The second dot is required, so "3.4" alone is no date here. A single digit behind it is not
    // taken as a year.
    static const Regex pattern = *Regex::make(QStringLiteral(R"((\d{1,2})\.(\d{1,2})\.(\d{2,4})?)"));
    return pattern;
}

const Regex& calendarWeek() {
    // Lower case suffices because date() lowers the phrase first. At most one blank may stand
    // before the number.
    static const Regex pattern = *Regex::make(QStringLiteral(R"((?:kw|cw)\s?(\d{1,2}))"));
    return pattern;
}

// Qt numbers weekdays Monday = 1 … Sunday = 7.
struct WeekdayName {
    const char16_t* name;
    int dayOfWeek;
};
constexpr std::array<WeekdayName, 14> weekdayNames{{
    {u"montag", 1},
    {u"dienstag", 2},
    {u"mittwoch", 3},
    {u"donnerstag", 4},
    {u"freitag", 5},
    {u"samstag", 6},
    {u"sonntag", 7},
    {u"monday", 1},
    {u"tuesday", 2},
    {u"wednesday", 3},
    {u"thursday", 4},
    {u"friday", 5},
    {u"saturday", 6},
    {u"sunday", 7},
}};

// The value of a captured run of decimal digits (\d also matches non-ASCII digits).
int number(const QString& digits) {
    // The patterns capture at most four digits, so the sum cannot overflow.
    int value = 0;
    for (const QChar ch : digits)
        value = value * 10 + ch.digitValue();
    return value;
}

class Reader {
public:
    // Today is the day in the zone, not in UTC: a reference of 23:30 UTC read in a zone one hour
    // ahead already belongs to the next day.
    Reader(const QDateTime& reference, const QTimeZone& zone)
        : reference_(reference), zone_(zone), today_(reference.toTimeZone(zone).date()) {}

    std::optional<QDateTime> read(const QString& text) const {
        // iso() gives nothing both for no match and for a day that does not exist, so in either
        // case the later rules still run.
        if (auto found = iso(text)) return found;
        if (const auto match = dottedDate().firstMatch(text)) {
            // Only a day or month out of range lets the later rules try.
            const int day = number(match->captured(1));
            const int month = number(match->captured(2));
            if (day >= 1 && day <= 31 && month >= 1 && month <= 12) return dotted(*match, day, month);
        }
        // Must come before the next test, because "übermorgen" contains "morgen".
        if (text.contains(u"übermorgen")) return noon(today_.addDays(2));
        if (text.contains(u"morgen") || text.contains(u"tomorrow")) return noon(today_.addDays(1));
        if (text.contains(u"heute") || text.contains(u"today")) return noon(today_);
        if (auto found = week(text)) return found;

        const bool next = text.contains(u"nächste") || text.contains(u"kommende") || text.contains(u"next");
        // A weekday name needs no "next" beside it: "freitag" and "nächsten freitag" give the same
        // day.
        for (const WeekdayName& weekday : weekdayNames)
            if (text.contains(QString::fromUtf16(weekday.name))) return noon(nextDay(weekday.dayOfWeek));
        if (!next) return std::nullopt;
        if (text.contains(u"woche") || text.contains(u"week")) return noon(nextDay(1));
        if (text.contains(u"monat") || text.contains(u"month")) {
            // addMonths shortens 31 January to the last day of February; building the first from
            // its year and month then gives 1 February.
            const QDate inAMonth = today_.addMonths(1);
            return noon(QDate(inAMonth.year(), inAMonth.month(), 1));
        }
        return std::nullopt;
    }

private:
    std::optional<QDateTime> iso(const QString& text) const {
        const auto match = isoDate().firstMatch(text);
        if (!match) return std::nullopt;
        return atTwelve(
            QDate(number(match->captured(1)), number(match->captured(2)), number(match->captured(3))));
    }

    // A day that does not exist is no date, and the word rules are not tried.
    std::optional<QDateTime> dotted(const Regex::Match& match, int day, int month) const {
        const QString yearDigits = match.captured(3);
        // A null capture means that no year was written.
        const bool hasYear = !yearDigits.isNull();
        int year = today_.year();
        if (hasYear) {
            year = number(yearDigits);
            // "27" becomes 2027; a year of three or four digits stays as written.
            if (year < 100) year += 2000;
        }
        const QDate date(year, month, day);
        const std::optional<QDateTime> result = atTwelve(date);
        // A written year is kept however far back it lies. Without one, "3.4." read on 1 December
        // 2026 is first 3 April 2026, more than 60 days back, and so becomes 3 April 2027.
        if (!result || hasYear || !tooFarBack(*result)) return result;
        return atTwelve(date.addYears(1));
    }

    std::optional<QDateTime> week(const QString& text) const {
        const auto match = calendarWeek().firstMatch(text);
        if (!match) return std::nullopt;
        const int weekNumber = number(match->captured(1));
        int weekYear = 0;
        // The week-based year can differ from the calendar year: 1 January 2027 lies in week 53 of
        // 2026.
        today_.weekNumber(&weekYear);
        std::optional<QDateTime> result = atTwelve(mondayOfWeek(weekNumber, weekYear));
        // A week already gone counts as that week of the next week-based year.
        if (result && tooFarBack(*result)) result = atTwelve(mondayOfWeek(weekNumber, weekYear + 1));
        return result;
    }

    // The Monday of ISO week `week` of the week-based year `year`; invalid when the year has no
    // such week.
    static QDate mondayOfWeek(int week, int year) {
        // 28 December is always in the last ISO week, so its week number is the count of weeks, 52
        // or 53.
        const int weeks = QDate(year, 12, 28).weekNumber();
        if (week < 1 || week > weeks) return {};
        const QDate fourth(year, 1, 4);
        // 4 January is always in week 1. For week 12 of 2026 it is a Sunday, so the offset is 1 -
        // 7 + 77 = 71 days, which leads to Monday 16 March.
        return fourth.addDays(1 - fourth.dayOfWeek() + 7 * (week - 1));
    }

    // The first day after today with that weekday: today's weekday gives the day a week ahead.
    QDate nextDay(int dayOfWeek) const {
        // Adding 6 keeps the left side of % from going negative. From a Wednesday to Monday: (1 -
        // 3 + 6) % 7 + 1 = 5 days; the same weekday gives 6 % 7 + 1 = 7.
        const int ahead = (dayOfWeek - today_.dayOfWeek() + 6) % 7 + 1;
        return today_.addDays(ahead);
    }

    std::optional<QDateTime> atTwelve(const QDate& date) const {
        if (!date.isValid()) return std::nullopt;
        const QDateTime result(date, QTime(12, 0), zone_);
        if (!result.isValid()) return std::nullopt;
        return result.toUTC();
    }

    // Twelve hours after the start of the day, counted in elapsed time.
    std::optional<QDateTime> noon(const QDate& date) const {
        if (!date.isValid()) return std::nullopt;
        // Where a clock change skips midnight, the day starts at the first time that exists.
        const QDateTime start = date.startOfDay(zone_);
        if (!start.isValid()) return std::nullopt;
        return start.addSecs(12 * 3600).toUTC();
    }

    bool tooFarBack(const QDateTime& date) const { return date < reference_.addSecs(-pastLimitSeconds); }

    QDateTime reference_;
    QTimeZone zone_;
    QDate today_;
};

// An invalid zone is read as UTC, so the callers need no failure path for it.
QTimeZone usable(const QTimeZone& zone) {
    return zone.isValid() ? zone : QTimeZone::utc();
}

} // namespace

std::optional<QDateTime> date(const QString& phrase, const QDateTime& reference, const QTimeZone& zone) {
    // Without a valid reference there is no today to count from.
    if (!reference.isValid()) return std::nullopt;
    return Reader(reference, usable(zone)).read(phrase.toLower().trimmed());
}

QString written(const QDateTime& date, const QTimeZone& zone) {
    static const char* const abbreviations[] = {"Mo", "Di", "Mi", "Do", "Fr", "Sa", "So"};
    const QDate day = date.toTimeZone(usable(zone)).date();
    // Also keeps the index below in range: dayOfWeek() is 0 for an invalid day, which would read
    // before the array.
    if (!day.isValid()) return QStringLiteral("Mo, 01.01.");
    return QStringLiteral("%1, %2.%3.")
        .arg(QLatin1String(abbreviations[day.dayOfWeek() - 1]))
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'));
}

} // namespace storage::DateParser
