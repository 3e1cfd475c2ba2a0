#include "CalendarSources/ICSFeedCache.h"

#include <QFile>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

const bool cacheTestZone = (qputenv("TZ", "Europe/Berlin"), true);

QString teamFeed() {
    QFile file(QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/fixtures/team.ics"));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// Series from years back, one with a count that ends in the middle of the asked days, one across
// the change to summer time, a floating one and an all-day one; the user among the invitees.
QString longSeriesFeed(const QString& extraSummary = {}) {
    return QStringLiteral(
               "BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"
               "BEGIN:VEVENT\r\nUID:daily@x\r\nSUMMARY:Daily%1\r\nDTSTART;TZID=Europe/Berlin:20190304T091500\r\n"
               "DURATION:PT15M\r\nRRULE:FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR\r\n"
               "EXDATE;TZID=Europe/Berlin:20240327T091500\r\n"
               "ATTENDEE;CN=Me:mailto:Me@Example.org\r\nATTENDEE;CN=Bo:mailto:bo@example.org\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:daily@x\r\nRECURRENCE-ID;TZID=Europe/Berlin:20240328T091500\r\n"
               "SUMMARY:Daily moved\r\nDTSTART;TZID=Europe/Berlin:20240328T160000\r\nDURATION:PT15M\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:counted@x\r\nSUMMARY:Counted\r\nDTSTART:20190101T070000Z\r\nDURATION:PT1H\r\n"
               "RRULE:FREQ=WEEKLY;BYDAY=TU,FR;COUNT=547\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:floating@x\r\nSUMMARY:Floating\r\nDTSTART:20210331T020000\r\n"
               "DTEND:20210331T120000\r\nRRULE:FREQ=MONTHLY;BYMONTHDAY=-1\r\nEND:VEVENT\r\n"
               "BEGIN:VEVENT\r\nUID:allday@x\r\nSUMMARY:Urlaub\r\nDTSTART;VALUE=DATE:20200330\r\n"
               "RRULE:FREQ=YEARLY\r\nEND:VEVENT\r\n"
               "END:VCALENDAR\r\n")
        .arg(extraSummary);
}

QDateTime cacheDay(int month, int day, int hour, int minute = 0) {
    return QDateTime(QDate(2024, month, day), QTime(hour, minute), QTimeZone::utc());
}

struct CachedLookup {
    QDateTime from;
    QDateTime to;
    QSet<QString> self;
};

// Lookups as a day of recordings makes them (the six hours before and a quarter after, or the
// briefing's half hour), then jumps back and forth, and a period wider than any spare.
const QList<CachedLookup> cachedLookups = {
    {cacheDay(3, 28, 3), cacheDay(3, 28, 9, 15), {}},
    {cacheDay(3, 28, 7, 50), cacheDay(3, 28, 8, 30), {}},
    {cacheDay(3, 28, 9), cacheDay(3, 28, 15, 15), {u"me@example.org"_qs}},
    {cacheDay(3, 29, 1), cacheDay(3, 29, 7, 15), {}},
    {cacheDay(3, 30, 20), cacheDay(3, 31, 2, 15), {}},
    {cacheDay(3, 31, 0, 30), cacheDay(3, 31, 6, 45), {}},
    {cacheDay(3, 25, 8), cacheDay(3, 26, 14, 15), {u"me@example.org"_qs, u"ana@example.org"_qs}},
    {cacheDay(4, 4, 4), cacheDay(4, 4, 10, 15), {}},
    {cacheDay(1, 1, 0), cacheDay(6, 1, 0), {}},
    {cacheDay(3, 28, 9), cacheDay(3, 28, 15, 15), {}},
};

TEST(ICSFeedCache, AnswersAsTheReaderDoesWhileItReusesItsWork) {
    ASSERT_TRUE(cacheTestZone);
    const QStringList texts{teamFeed(), longSeriesFeed()};
    ICSFeedCache cache;
    int total = 0;
    for (const CachedLookup& lookup : cachedLookups) {
        QList<CalendarEvent> expected;
        for (const QString& text : texts)
            expected += ICSCalendar::events(text, lookup.from, lookup.to, lookup.self);
        const QList<CalendarEvent> cached = cache.events(texts, lookup.from, lookup.to, lookup.self);
        EXPECT_EQ(cached, expected) << lookup.from.toString(Qt::ISODate).toStdString();
        total += expected.size();
    }
    EXPECT_GT(total, 150);
    EXPECT_EQ(cache.parseCount(), 2);
    // Each feed is expanded anew only when a lookup leaves the stretch of the last expansion.
    EXPECT_LE(cache.expansionCount(), int(texts.size() * cachedLookups.size()) / 2);
}

TEST(ICSFeedCache, AChangedFeedIsReadAgainAndARemovedOneForgotten) {
    const QDateTime from = cacheDay(3, 28, 3);
    const QDateTime to = cacheDay(3, 28, 9, 15);
    ICSFeedCache cache;
    const QString before = longSeriesFeed();
    const QString after = longSeriesFeed(u" (neu)"_qs);
    cache.events({before, teamFeed()}, from, to, {});

    EXPECT_EQ(cache.events({after, teamFeed()}, from, to, {}),
              ICSCalendar::events(after, from, to, {}) + ICSCalendar::events(teamFeed(), from, to, {}));
    EXPECT_EQ(cache.parseCount(), 3);
    // The old text was dropped with the lookup that no longer had it.
    cache.events({before}, from, to, {});
    EXPECT_EQ(cache.parseCount(), 4);
    EXPECT_TRUE(cache.events({}, from, to, {}).isEmpty());
}

TEST(ICSFeedCache, TheSameFeedTwiceGivesItsEventsTwice) {
    const QDateTime from = cacheDay(3, 29, 3);
    const QDateTime to = cacheDay(3, 29, 9, 15);
    const QList<CalendarEvent> once = ICSCalendar::events(longSeriesFeed(), from, to, {});
    ASSERT_FALSE(once.isEmpty());
    ICSFeedCache cache;
    EXPECT_EQ(cache.events({longSeriesFeed(), longSeriesFeed()}, from, to, {}), once + once);
    EXPECT_EQ(cache.parseCount(), 1);
}

} // namespace
