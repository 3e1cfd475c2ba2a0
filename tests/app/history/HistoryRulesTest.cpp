// The history page's rules in the German locale and Berlin time (the test's TZ): periods as date
// limits across month, year and daylight-saving edges, the texts of the page and the row.
#include "App/Sources/History/HistoryPeriod.h"
#include "App/Sources/History/HistoryRowText.h"
#include "App/Sources/LibraryViews/MeetingFormat.h"

#include <QLocale>
#include <gtest/gtest.h>

using app::HistoryPeriod;
namespace rules = app::HistoryRules;
namespace row = app::HistoryRowText;

namespace {

// Text that does not parse gives an invalid date-time instead of an error, so a case may leave out
// dates its period does not use.
QDateTime utc(const char* iso) {
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

// The default locale belongs to the whole process, hence the reset after each test. Only the
// locale is set here; Berlin time has to come from the environment. The two aliases below give the
// tests separate suite names over this one fixture.
class GermanLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

using HistoryPeriodTest = GermanLocale;
using HistoryTextsTest = GermanLocale;

} // namespace

// Expected instants are written in UTC from Berlin's known offsets (CET +1, CEST +2), not
// computed the way the rules compute them.
TEST_F(HistoryPeriodTest, PeriodsBecomeTheLimitsOfTheQuery) {
    // `from` is the first local midnight of the period and `to` the local midnight after its last
    // day. The single day 5 March thus runs from 4 March 23:00 UTC to 5 March 23:00 UTC.
    struct Case {
        const char* name;
        HistoryPeriod period;
        const char* now;
        const char* customFrom;
        const char* customTo;
        const char* from; // empty: none
        const char* to;
    };
    const HistoryPeriod custom{HistoryPeriod::Kind::custom, 0, 0};
    // Days are counted on the Berlin calendar, not in blocks of 24 hours. From 20 April, 30 days
    // back is 21 March 00:00 CET, or 20 March 23:00 UTC; taking 720 hours off the summer-time
    // midnight would land an hour earlier. Likewise 9 March 23:30 UTC is already 10 March in
    // Berlin, so 90 days back is 10 December. The custom days around the clock changes last 23 and
    // 25 hours for the same reason.
    const Case cases[] = {
        {"all", {}, "2026-03-10T09:00:00Z", "", "", "", ""},
        {"last 30 days from the start of today", {HistoryPeriod::Kind::last30, 0, 0}, "2026-03-10T09:00:00Z", "", "",
         "2026-02-07T23:00:00Z", ""},
        {"last 30 days across the spring change", {HistoryPeriod::Kind::last30, 0, 0}, "2026-04-20T10:00:00Z", "", "",
         "2026-03-20T23:00:00Z", ""},
        {"last 90 days, shortly after midnight", {HistoryPeriod::Kind::last90, 0, 0}, "2026-03-09T23:30:00Z", "", "",
         "2025-12-09T23:00:00Z", ""},
        {"a year", HistoryPeriod::ofYear(2025), "2026-03-10T09:00:00Z", "", "", "2024-12-31T23:00:00Z",
         "2025-12-31T23:00:00Z"},
        {"December ends on 1 January", HistoryPeriod::ofMonth(2025, 12), "2026-03-10T09:00:00Z", "", "",
         "2025-11-30T23:00:00Z", "2025-12-31T23:00:00Z"},
        {"the month of the spring change", HistoryPeriod::ofMonth(2026, 3), "2026-03-10T09:00:00Z", "", "",
         "2026-02-28T23:00:00Z", "2026-03-31T22:00:00Z"},
        {"the month of the autumn change", HistoryPeriod::ofMonth(2026, 10), "2026-03-10T09:00:00Z", "", "",
         "2026-09-30T22:00:00Z", "2026-10-31T23:00:00Z"},
        {"a month that cannot be formed", HistoryPeriod::ofMonth(2026, 13), "2026-03-10T09:00:00Z", "", "", "", ""},
        {"custom: one day", custom, "2026-03-10T09:00:00Z", "2026-03-05T11:00:00Z", "2026-03-05T11:00:00Z",
         "2026-03-04T23:00:00Z", "2026-03-05T23:00:00Z"},
        {"custom: the 23-hour day", custom, "2026-03-10T09:00:00Z", "2026-03-29T13:00:00Z", "2026-03-29T13:00:00Z",
         "2026-03-28T23:00:00Z", "2026-03-29T22:00:00Z"},
        {"custom: the 25-hour day", custom, "2026-03-10T09:00:00Z", "2026-10-25T10:00:00Z", "2026-10-25T10:00:00Z",
         "2026-10-24T22:00:00Z", "2026-10-25T23:00:00Z"},
        {"custom: late evening counts for its local day", custom, "2026-03-10T09:00:00Z", "2026-01-31T23:30:00Z",
         "2026-02-28T23:30:00Z", "2026-01-31T23:00:00Z", "2026-03-01T23:00:00Z"},
        {"the year 9999", HistoryPeriod::ofYear(9999), "2026-03-10T09:00:00Z", "", "", "9998-12-31T23:00:00Z",
         "9999-12-31T23:00:00Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The custom dates are passed for each kind of period; only the custom cases fill them in.
        const auto bounds = rules::bounds(c.period, utc(c.customFrom), utc(c.customTo), utc(c.now));
        // Tests the first character, so an empty string means that no limit is expected. Where one
        // is expected, a missing limit fails the comparison too, and QDateTime compares instants,
        // so the time zone the result is expressed in does not matter.
        if (*c.from)
            EXPECT_EQ(bounds.from, utc(c.from));
        else
            EXPECT_FALSE(bounds.from.has_value());
        if (*c.to)
            EXPECT_EQ(bounds.to, utc(c.to));
        else
            EXPECT_FALSE(bounds.to.has_value());
    }
}

// Checked by local date and length, so that no UTC offset for that era has to be written down.
// Year 1 is not a leap year, which makes it 365 days.
TEST_F(HistoryPeriodTest, TheYearOneIsAWholeYear) {
    const auto bounds = rules::bounds(HistoryPeriod::ofYear(1), {}, {}, utc("2026-03-10T09:00:00Z"));
    // Has to be an ASSERT: the lines below dereference both limits.
    ASSERT_TRUE(bounds.from && bounds.to);
    EXPECT_EQ(bounds.from->toLocalTime().date(), QDate(1, 1, 1));
    EXPECT_EQ(bounds.from->secsTo(*bounds.to), 365 * 86400);
}

TEST_F(HistoryPeriodTest, TheCustomRangeStartsThreeCalendarMonthsBack) {
    // The local clock time is kept. Both dates fall in winter time, so 10:00 in Berlin is 09:00
    // UTC at either end.
    EXPECT_EQ(rules::defaultCustomFrom(utc("2026-03-10T09:00:00Z")), utc("2025-12-10T09:00:00Z"));
    // 31 May less three months is the last day of February.
    EXPECT_EQ(rules::defaultCustomFrom(utc("2026-05-31T10:00:00Z")).toLocalTime().date(), QDate(2026, 2, 28));
}

TEST_F(HistoryTextsTest, CountEmptyStateAndFilteredState) {
    EXPECT_EQ(rules::countText(0), "0 Meetings");
    EXPECT_EQ(rules::countText(1), "1 Meeting");
    EXPECT_EQ(rules::countText(2), "2 Meetings");
    // No grouping separator, although the German locale would write 50.000.
    EXPECT_EQ(rules::countText(50000), "50000 Meetings");
    // The filter wording needs both a count of zero and an active filter; with a count of 3 the
    // general wording returns even when filtered.
    EXPECT_EQ(rules::emptyText(0, true), "Keine Meetings für diese Filter.");
    EXPECT_EQ(rules::emptyText(0, false), "Noch keine Meetings.");
    EXPECT_EQ(rules::emptyText(3, true), "Noch keine Meetings.");

    storage::HistoryQuery none;
    // Period, query and search text are each enough on their own to count as a filter.
    EXPECT_FALSE(rules::isFiltered({}, none, QString()));
    EXPECT_TRUE(rules::isFiltered({}, none, QStringLiteral("   "))); // blanks count
    EXPECT_TRUE(rules::isFiltered(HistoryPeriod::ofYear(2025), none, QString()));
    storage::HistoryQuery speakers;
    // False is itself a choice (speakers not assigned), so the rule must ask whether a value is
    // set, not whether it is true.
    speakers.speakersAssigned = false;
    EXPECT_TRUE(rules::isFiltered({}, speakers, QString()));
    storage::HistoryQuery tagged;
    // A random id that belongs to no stored tag: the rule looks only at the query and not at the
    // library.
    tagged.tagId = QUuid::createUuid();
    EXPECT_TRUE(rules::isFiltered({}, tagged, QString()));
}

TEST_F(HistoryTextsTest, PeriodTitlesWithIcuMonthNames) {
    EXPECT_EQ(rules::periodTitle({}), "Zeitraum: alle");
    EXPECT_EQ(rules::periodTitle({HistoryPeriod::Kind::last30, 0, 0}), "Letzte 30 Tage");
    EXPECT_EQ(rules::periodTitle({HistoryPeriod::Kind::last90, 0, 0}), "Letzte 90 Tage");
    // A year is plain digits too, without a thousands separator.
    EXPECT_EQ(rules::periodTitle(HistoryPeriod::ofYear(9999)), "9999");
    EXPECT_EQ(rules::periodTitle(HistoryPeriod::ofMonth(2026, 3)), "März 2026");
    EXPECT_EQ(rules::periodTitle({HistoryPeriod::Kind::custom, 0, 0}), "Von \u2013 bis");
    // Month numbers start at 1, and a number outside 1 to 12 comes back as its digits. The list
    // from monthNames() starts at index 0 with January.
    EXPECT_EQ(rules::monthName(13), "13");
    EXPECT_EQ(rules::monthName(0), "0");
    ASSERT_EQ(rules::monthNames().size(), 12);
    EXPECT_EQ(rules::monthNames().first(), "Januar");
}

TEST_F(HistoryTextsTest, MonthSectionTitles) {
    EXPECT_EQ(app::MeetingFormat::monthYear(utc("2026-03-01T10:00:00Z")), "März 2026");
    // The last evening of February in UTC is already March in Berlin.
    EXPECT_EQ(app::MeetingFormat::monthYear(utc("2026-02-28T23:30:00Z")), "März 2026");
    // Noon UTC is 13:00 in Berlin, so this stays within the last year that has four digits.
    EXPECT_EQ(app::MeetingFormat::monthYear(utc("9999-12-31T12:00:00Z")), "Dezember 9999");
    // Built in local time, so the date is 10 January whatever offset applies to that year. The
    // year is shown without leading zeros.
    EXPECT_EQ(app::MeetingFormat::monthYear(QDateTime(QDate(1, 1, 10), QTime(12, 0))), "Januar 1");
    // A locale passed in wins over the German default set by the fixture.
    EXPECT_EQ(app::MeetingFormat::monthYear(utc("2026-03-01T10:00:00Z"), QLocale(QLocale::English, QLocale::UnitedStates)),
              "March 2026");
}

TEST_F(HistoryTextsTest, RowTitle) {
    // Control characters turn into spaces, blanks at the ends are trimmed, the no-break space
    // included, and a title with nothing left is shown as "Meeting".
    const struct {
        QString stored;
        QString shown;
    } cases[] = {
        {"", "Meeting"},
        {" \n\t \u00A0", "Meeting"},
        {"  Planung \n", "Planung"},
        {"Planung\nQ3", "Planung Q3"},
        {"a\u0001b", "a b"},
        {"\u202EPlanung", "\u202EPlanung"}, // a direction mark is text, not a control
    };
    for (const auto& c : cases)
        EXPECT_EQ(row::title(c.stored), c.shown) << c.stored.toStdString();
    // Long titles come back whole; shortening them to fit is not this function's task.
    EXPECT_EQ(row::title(QString(10000, QLatin1Char('x'))).size(), 10000);
}

TEST_F(HistoryTextsTest, DetailLine) {
    // Missing seconds leave the meeting without an end. A negative number is kept here, unlike in
    // addMeetingAt, and gives an end before the start.
    const auto item = [](const char* start, std::optional<double> seconds, std::optional<QString> area,
                         std::optional<QString> project) {
        storage::Meeting meeting;
        meeting.startedAt = utc(start);
        if (seconds) meeting.endedAt = meeting.startedAt.addMSecs(qint64(*seconds * 1000));
        storage::MeetingListItem out{.meeting = meeting};
        out.areaName = area;
        out.projectName = project;
        return out;
    };
    // The parts are start time, duration, then area and project; a missing or empty part goes
    // together with its separator. Hours appear only from 3600 seconds on (3599 gives 59:59),
    // fractions are cut (61.9 gives 01:01), and an end before the start counts as 00:00. The July
    // row shows 11:05 for 09:05 UTC because of summer time.
    const struct {
        storage::MeetingListItem item;
        QString detail;
    } cases[] = {
        {item("2026-03-10T09:05:00Z", std::nullopt, std::nullopt, std::nullopt), "10:05 Uhr"},
        {item("2026-07-10T09:05:00Z", 3599, std::nullopt, std::nullopt), "11:05 Uhr · 59:59"},
        {item("2026-03-10T09:05:00Z", 3600, QString("Kunden"), QString("Atlas")), "10:05 Uhr · 1:00:00 · Kunden › Atlas"},
        {item("2026-03-10T09:05:00Z", 61.9, QString("Kunden"), std::nullopt), "10:05 Uhr · 01:01 · Kunden"},
        {item("2026-03-10T09:05:00Z", -5, std::nullopt, QString("Atlas")), "10:05 Uhr · 00:00 · Atlas"},
        {item("2026-03-10T09:05:00Z", std::nullopt, QString(""), std::nullopt), "10:05 Uhr"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row::detail(c.item), c.detail);
}

TEST_F(HistoryTextsTest, SnippetHitsBecomeRunsWithoutMarks) {
    using Runs = QList<row::Run>;
    const struct {
        QString snippet;
        Runs runs;
    } cases[] = {
        {"…das \u0001Budget\u0002 für \u0001Q3\u0002 steht",
         {{"…das ", false}, {"Budget", true}, {" für ", false}, {"Q3", true}, {" steht", false}}},
        {"Anfang \u0001Budget ohne Ende", {{"Anfang ", false}, {"Budget ohne Ende", true}}},
        {"keine Marken", {{"keine Marken", false}}},
        {"\u0001a\u0002\u0001b\u0002", {{"a", true}, {"b", true}}},
        {"vor\u0002 nach", {{"vor\u0002 nach", false}}}, // an end mark that closes no hit stays text
        {"\u0001\u0002", {}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(row::highlighted(c.snippet), c.runs) << c.snippet.toStdString();
}
