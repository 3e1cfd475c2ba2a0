/*
 * Checks that calendar feeds become the right list of events: which entries are read, which
 * occurrences fall in a time window, and which people and link an event carries. Input is a
 * fixture file or a few content lines wrapped into a feed, and results are mostly compared as
 * short texts, so order and count are checked along with times. Where a Python script agrees on
 * the meaning, its output is compared too. All-day dates are read in local time, which is why the
 * process zone is set to Berlin before the tests run. One group bounds the work that a feed can
 * cause.
 */
#include "CalendarSources/ICSCalendar.h"

#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

// The comma expression sets the variable while globals are initialised and then yields true,
// whatever qputenv returns. It has to happen before the first use of local time, because the
// all-day cases expect midnight in Berlin. Tests that depend on it assert the constant.
const bool berlinZone = (qputenv("TZ", "Europe/Berlin"), true);

const QString fixture = QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/fixtures/team.ics");

QDateTime feedUtc(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

// EXPECT is used since ASSERT returns without a value and cannot stand in a function that returns
// a string. If the file does not open, the test is marked as failed and goes on with an empty
// text.
QString readFixture() {
    QFile file(fixture);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return QString::fromUtf8(file.readAll());
}

// A feed around some VEVENT lines.
QString feed(const QStringList& lines) {
    return u"BEGIN:VCALENDAR\r\nVERSION:2.0\r\n"_qs + lines.join(u"\r\n"_qs) + u"\r\nEND:VCALENDAR\r\n"_qs;
}

QList<CalendarEvent> eventsOf(const QStringList& lines, const QDateTime& from = feedUtc(2024, 1, 1),
                              const QDateTime& to = feedUtc(2025, 1, 1), const QSet<QString>& self = {}) {
    return ICSCalendar::events(feed(lines), from, to, self);
}

TEST(ICSCalendarFeed, OccurrencesAgreeWithRecurringIcalEvents) {
    ASSERT_TRUE(berlinZone);
    const QDateTime from = feedUtc(2024, 3, 1);
    const QDateTime to = feedUtc(2024, 7, 1);
    const testsupport::ProcessResult oracle = testsupport::run(
        testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/ics_oracle.py"), fixture,
                                u"2024-03-01T00:00:00"_qs, u"2024-07-01T00:00:00"_qs});
    ASSERT_EQ(oracle.exitCode, 0) << oracle.err.toStdString();
    const QStringList expected = QString::fromUtf8(oracle.out).trimmed().split(u'\n');

    QStringList ours;
    for (const CalendarEvent& event : ICSCalendar::events(readFixture(), from, to, {})) {
        if (!event.isDeclined)
            ours.append(QString::number(event.start.toSecsSinceEpoch()) + u' ' +
                        QString::number(event.end.toSecsSinceEpoch()) + u' ' + event.title);
    }
    // The script's lines are compared as they come, so both lists need this text order. The epoch
    // seconds of 2024 have ten digits throughout, which makes text order the same as time order.
    ours.sort();
    // Splitting an empty output gives one empty string, not an empty list. The lower limit keeps
    // the comparison from passing on a run that found next to nothing.
    EXPECT_GT(expected.size(), 30);
    EXPECT_EQ(ours, expected);
}

TEST(ICSCalendarFeed, SeriesDetails) {
    // The window begins six days before Berlin changes to summer time on 31 March 2024, so the
    // wall times in the summary also show that Standup and Weekly Sync keep their local hour
    // across the change.
    const QList<CalendarEvent> events =
        ICSCalendar::events(readFixture(), feedUtc(2024, 3, 25), feedUtc(2024, 4, 5), {u"me@example.org"_qs});
    QStringList summary;
    for (const CalendarEvent& event : events)
        summary.append(event.start.toTimeZone(QTimeZone("Europe/Berlin")).toString(u"MM-dd HH:mm "_qs) + event.title +
                       (event.isDeclined ? u" [abgesagt]"_qs : QString()));
    EXPECT_EQ(summary, (QStringList{
                           u"03-25 09:15 Standup"_qs, u"03-26 09:15 Standup"_qs,
                           u"03-26 14:00 Weekly Sync (verschoben)"_qs, u"03-28 09:15 Standup"_qs,
                           u"03-28 10:00 Weekly Sync"_qs, u"03-29 09:15 Standup"_qs, u"03-29 14:00 Board, monthly"_qs,
                           u"03-30 09:15 Standup"_qs,
                           u"03-31 09:15 Standup"_qs, u"04-01 09:15 Standup"_qs, u"04-01 10:00 Weekly Sync"_qs,
                           u"04-02 09:15 Standup"_qs, u"04-03 09:15 Standup"_qs, // ten from 25 March, less the 27th
                           u"04-04 10:00 Weekly Sync [abgesagt]"_qs,
                       }));
    // The indexes follow the summary above: 4 is the Weekly Sync of 28 March and 2 the one moved
    // to 26 March. An entry added to the fixture in this window can shift them.
    const CalendarEvent& sync = events.at(4);
    // Organizer and attendee share an address: listed once under the organizer's name; the room
    // and the user are not invitees; the Teams conference link wins over the Zoom location.
    EXPECT_EQ(sync.invitees, (QList<CalendarEvent::Invitee>{{u"Ana Lima"_qs, u"ana@example.org"_qs},
                                                            {u"bo"_qs, u"bo@example.org"_qs}}));
    EXPECT_EQ(sync.provider(), CallProvider::teams);
    // The moved occurrence shows the series' people and link.
    EXPECT_EQ(events.at(2).invitees, sync.invitees);
    EXPECT_EQ(events.at(2).joinURL, sync.joinURL);
    EXPECT_EQ(events.at(2).end, events.at(2).start.addSecs(1800));
}

TEST(ICSCalendarFeed, LinksAndDurations) {
    const QList<CalendarEvent> events = ICSCalendar::events(readFixture(), feedUtc(2024, 3, 12), feedUtc(2024, 3, 13), {});
    const auto review = std::find_if(events.begin(), events.end(), [](const auto& e) { return e.title == u"Review"; });
    ASSERT_NE(review, events.end());
    // Neither the plain page in URL nor the http Zoom link counts: the Meet link of the notes does.
    EXPECT_EQ(review->joinURL, QUrl(u"https://meet.google.com/abc-defg-hij"_qs));

    const QList<CalendarEvent> board = ICSCalendar::events(readFixture(), feedUtc(2024, 4, 26), feedUtc(2024, 4, 27), {});
    ASSERT_EQ(board.size(), 1);
    EXPECT_EQ(board[0].title, u"Board, monthly"_qs);
    // The start is 13:00 UTC here and also on 29 March, which reads 14:00 in Berlin in March and
    // 15:00 in April. This series does not follow Berlin's change of offset.
    EXPECT_EQ(board[0].start, feedUtc(2024, 4, 26, 13));
    EXPECT_EQ(board[0].end, feedUtc(2024, 4, 26, 14, 15));
    EXPECT_EQ(board[0].joinURL, QUrl(u"https://acme.webex.com/meet/board"_qs));
}

TEST(ICSCalendarLines, Unfolding) {
    // Only the first blank or tab of a continuation line is removed: of the two blanks before
    // "two" one remains, and the tab before "three" vanishes. CRLF, a lone LF and a lone CR each
    // end a line.
    EXPECT_EQ(ICSCalendar::unfold(u"A:1\r\n  two\r\n\tthree\nB:2\rC:3\r\n\r\n x"_qs),
              (QStringList{u"A:1 twothree"_qs, u"B:2"_qs, u"C:3"_qs, u"x"_qs})); // " x" continues the empty line
    // With no line before it, a leading blank has nothing to continue, so the line is kept with
    // its blank.
    EXPECT_EQ(ICSCalendar::unfold(u" lead\nA:1"_qs), (QStringList{u" lead"_qs, u"A:1"_qs}));
}

TEST(ICSCalendarLines, ContentLines) {
    // Quotes shield the semicolon and colon inside CN and are removed from the value. Of the
    // repeated ROLE the last stays; a parameter with an empty value or without an equals sign is
    // dropped. In ==X=a=b the leading signs are skipped and the next one divides name from value,
    // giving X and a=b.
    const auto attendee = ICSCalendar::parse(
        u"attendee;CN=\"Doe; J: Dr.\";ROLE=CHAIR;ROLE=OPT-PARTICIPANT;X-EMPTY=;NOVALUE;==X=a=b:mailto:j@x.de"_qs);
    ASSERT_TRUE(attendee);
    EXPECT_EQ(attendee->name, u"ATTENDEE"_qs);
    EXPECT_EQ(attendee->value, u"mailto:j@x.de"_qs);
    EXPECT_EQ(attendee->parameters,
              (QHash<QString, QString>{{u"CN"_qs, u"Doe; J: Dr."_qs}, {u"ROLE"_qs, u"OPT-PARTICIPANT"_qs}, {u"X"_qs, u"a=b"_qs}}));
    EXPECT_FALSE(ICSCalendar::parse(QString()));
    EXPECT_FALSE(ICSCalendar::parse(u"NOCOLON"_qs));
    EXPECT_FALSE(ICSCalendar::parse(u";X=1:value"_qs));
    // The quote never closes, so the colon counts as part of the quoted text and the line has no
    // value.
    EXPECT_FALSE(ICSCalendar::parse(u"X;CN=\"a:b"_qs));
    EXPECT_EQ(ICSCalendar::parse(u"DESCRIPTION:a:b;c"_qs)->value, u"a:b;c"_qs);
}

TEST(ICSCalendarEvents, ReadingRules) {
    const QString start = u"DTSTART:20240601T100000Z"_qs;
    struct Case {
        const char* what;
        QStringList lines;
        QStringList titles;
    };
    // An empty title list means that the feed gives no event. An event is emitted at END:VEVENT
    // only if it has a readable start; a further BEGIN:VEVENT discards what was open, while a
    // nested VALARM only hides its own properties. The summary is unescaped first and trimmed
    // after that, which is how the trailing escaped newline disappears.
    const Case cases[] = {
        {"lower-case vevent opens an event", {u"BEGIN:vevent"_qs, start, u"SUMMARY:a"_qs, u"END:VEVENT"_qs}, {u"a"_qs}},
        {"a blank after VEVENT does not", {u"BEGIN:VEVENT "_qs, start, u"SUMMARY:b"_qs, u"END:VEVENT"_qs}, {}},
        {"no start", {u"BEGIN:VEVENT"_qs, u"SUMMARY:c"_qs, u"END:VEVENT"_qs}, {}},
        {"unreadable start", {u"BEGIN:VEVENT"_qs, u"DTSTART:2024"_qs, u"SUMMARY:d"_qs, u"END:VEVENT"_qs}, {}},
        {"never ended", {u"BEGIN:VEVENT"_qs, start, u"SUMMARY:e"_qs}, {}},
        {"a new BEGIN drops the open event",
         {u"BEGIN:VEVENT"_qs, start, u"SUMMARY:f"_qs, u"BEGIN:VEVENT"_qs, start, u"SUMMARY:g"_qs, u"END:VEVENT"_qs},
         {u"g"_qs}},
        {"nested END VEVENT closes at any depth",
         {u"BEGIN:VEVENT"_qs, start, u"SUMMARY:h"_qs, u"BEGIN:VALARM"_qs, u"END:VEVENT"_qs}, {u"h"_qs}},
        {"alarm properties stay out",
         {u"BEGIN:VEVENT"_qs, start, u"SUMMARY:i"_qs, u"BEGIN:VALARM"_qs, u"SUMMARY:alarm"_qs, u"END:VALARM"_qs,
          u"END:VEVENT"_qs},
         {u"i"_qs}},
        {"escapes and blanks in the summary",
         {u"BEGIN:VEVENT"_qs, start, u"SUMMARY: Plan\\, Bau\\; Test\\n "_qs, u"END:VEVENT"_qs}, {u"Plan, Bau; Test"_qs}},
        {"events sorted by start, ties in text order",
         {u"BEGIN:VEVENT"_qs, u"DTSTART:20240602T100000Z"_qs, u"SUMMARY:late"_qs, u"END:VEVENT"_qs,
          u"BEGIN:VEVENT"_qs, start, u"SUMMARY:one"_qs, u"END:VEVENT"_qs,
          u"BEGIN:VEVENT"_qs, start, u"SUMMARY:two"_qs, u"END:VEVENT"_qs},
         {u"one"_qs, u"two"_qs, u"late"_qs}},
    };
    for (const Case& c : cases) {
        QStringList titles;
        for (const CalendarEvent& event : eventsOf(c.lines))
            titles.append(event.title);
        EXPECT_EQ(titles, c.titles) << c.what;
    }
}

TEST(ICSCalendarEvents, LengthsAndWindowEdges) {
    // The window runs from 10:00 to 12:00 UTC, and an event belongs to it if it ends after 10:00
    // and starts before 12:00. An event of length 0 at 10:00 also ends at 10:00 and is therefore
    // out, while one at 11:00 is in.
    const QDateTime from = feedUtc(2024, 6, 1, 10);
    const QDateTime to = feedUtc(2024, 6, 1, 12);
    struct Case {
        const char* what;
        QStringList lines;
        // Empty means that the event must not be listed at all, which differs from a listed event
        // of length 0.
        std::optional<qint64> lengthSeconds;
    };
    // The DTEND case gives DURATION first, so the result does not hang on the later line being
    // ignored: 11:00 to 11:30 is 1800 seconds, not the 7200 of PT2H. The all-day event begins at
    // local midnight, before the window, and reaches into it because it lasts 86400 seconds
    // without an end of its own.
    const Case cases[] = {
        {"no end: length 0 inside", {u"DTSTART:20240601T110000Z"_qs}, 0},
        {"no end: length 0 at the window's start", {u"DTSTART:20240601T100000Z"_qs}, std::nullopt},
        {"DTEND wins over DURATION", {u"DTSTART:20240601T110000Z"_qs, u"DURATION:PT2H"_qs, u"DTEND:20240601T113000Z"_qs}, 1800},
        {"DURATION", {u"DTSTART:20240601T110000Z"_qs, u"DURATION:PT45M"_qs}, 2700},
        {"ends at the window's start", {u"DTSTART:20240601T090000Z"_qs, u"DTEND:20240601T100000Z"_qs}, std::nullopt},
        {"starts at the window's end", {u"DTSTART:20240601T120000Z"_qs, u"DTEND:20240601T130000Z"_qs}, std::nullopt},
        {"all day lasts a day", {u"DTSTART;VALUE=DATE:20240601"_qs}, 86400},
    };
    for (const Case& c : cases) {
        QStringList lines{u"BEGIN:VEVENT"_qs};
        lines += c.lines;
        lines.append(u"END:VEVENT"_qs);
        const QList<CalendarEvent> events = eventsOf(lines, from, to);
        ASSERT_EQ(events.size(), c.lengthSeconds ? 1 : 0) << c.what;
        if (c.lengthSeconds) {
            EXPECT_EQ(events[0].start.secsTo(events[0].end), *c.lengthSeconds) << c.what;
        }
    }
}

TEST(ICSCalendarEvents, ExceptionsAndMovedOccurrences) {
    // The master is left open without END:VEVENT, so that a case can add properties to it; the
    // loop closes it afterwards. On its own it gives the Mondays 3, 10, 17 and 24 June at 08:00
    // UTC.
    const QStringList series = {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Serie"_qs, u"DTSTART:20240603T080000Z"_qs,
                                u"DTEND:20240603T090000Z"_qs, u"RRULE:FREQ=WEEKLY;COUNT=4"_qs};
    // A trailing exclamation mark stands for isDeclined. The text shows the time in the zone that
    // the date-time carries, so these cases also require a start written with Z to come back in
    // UTC.
    auto startsOf = [](const QList<CalendarEvent>& events) {
        QStringList out;
        for (const auto& e : events)
            out.append(e.start.toString(u"MM-dd HH:mm:ss"_qs) + u' ' + e.title + (e.isDeclined ? u"!"_qs : QString()));
        return out;
    };
    struct Case {
        const char* what;
        QStringList extra;
        QStringList after;
        QStringList expected;
    };
    // An EXDATE removes an occurrence 30 seconds away but not one 60 seconds away, and the empty
    // value between two commas is passed over. A moved occurrence leaves its old time and is
    // sorted by the new one: 10 June vanishes and 11 June 12:00 appears. A cancelled one stays in
    // the list, marked. Among masters with one UID a single one survives: the highest SEQUENCE,
    // then the latest DTSTAMP, then the first in the text.
    const Case cases[] = {
        {"EXDATE 30 s away removes", {u"EXDATE:20240610T080030Z"_qs}, {},
         {u"06-03 08:00:00 Serie"_qs, u"06-17 08:00:00 Serie"_qs, u"06-24 08:00:00 Serie"_qs}},
        {"EXDATE 60 s away does not", {u"EXDATE:20240610T080100Z"_qs}, {},
         {u"06-03 08:00:00 Serie"_qs, u"06-10 08:00:00 Serie"_qs, u"06-17 08:00:00 Serie"_qs, u"06-24 08:00:00 Serie"_qs}},
        {"several EXDATE values", {u"EXDATE:20240610T080000Z,,20240624T080000Z"_qs}, {},
         {u"06-03 08:00:00 Serie"_qs, u"06-17 08:00:00 Serie"_qs}},
        {"moved and cancelled",
         {},
         {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"RECURRENCE-ID:20240610T080000Z"_qs, u"DTSTART:20240611T120000Z"_qs,
          u"SUMMARY:Moved"_qs, u"END:VEVENT"_qs, u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"RECURRENCE-ID:20240617T080000Z"_qs,
          u"DTSTART:20240617T080000Z"_qs, u"SUMMARY:Serie"_qs, u"STATUS:cancelled"_qs, u"END:VEVENT"_qs},
         {u"06-03 08:00:00 Serie"_qs, u"06-11 12:00:00 Moved"_qs, u"06-17 08:00:00 Serie!"_qs, u"06-24 08:00:00 Serie"_qs}},
        {"a second master of the same version gives way to the first",
         {},
         {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Copy"_qs, u"DTSTART:20240605T080000Z"_qs, u"END:VEVENT"_qs},
         {u"06-03 08:00:00 Serie"_qs, u"06-10 08:00:00 Serie"_qs, u"06-17 08:00:00 Serie"_qs, u"06-24 08:00:00 Serie"_qs}},
        {"the master with the highest SEQUENCE wins",
         {u"SEQUENCE:1"_qs},
         {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Neu"_qs, u"SEQUENCE:2"_qs, u"DTSTART:20240605T080000Z"_qs,
          u"END:VEVENT"_qs, u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Alt"_qs, u"SEQUENCE:0"_qs,
          u"DTSTART:20240606T080000Z"_qs, u"END:VEVENT"_qs},
         {u"06-05 08:00:00 Neu"_qs}},
        {"then the latest DTSTAMP",
         {u"DTSTAMP:20240101T000000Z"_qs},
         {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Neu"_qs, u"DTSTAMP:20240301T000000Z"_qs,
          u"DTSTART:20240605T080000Z"_qs, u"END:VEVENT"_qs},
         {u"06-05 08:00:00 Neu"_qs}},
    };
    for (const Case& c : cases) {
        QStringList lines = series + c.extra;
        lines.append(u"END:VEVENT"_qs);
        lines += c.after;
        EXPECT_EQ(startsOf(eventsOf(lines)), c.expected) << c.what;
    }
    // An exception without its series is listed once.
    EXPECT_EQ(startsOf(eventsOf({u"BEGIN:VEVENT"_qs, u"UID:lonely"_qs, u"RECURRENCE-ID:20240610T080000Z"_qs,
                                 u"DTSTART:20240611T080000Z"_qs, u"RRULE:FREQ=DAILY"_qs, u"SUMMARY:Alone"_qs,
                                 u"END:VEVENT"_qs})),
              QStringList{u"06-11 08:00:00 Alone"_qs});
}

// Readings of RFC 5545, each a few lines: the occurrences (Berlin wall time) in June to November 2026,
// and where recurring_ical_events reads the same, also its answer.
TEST(ICSCalendarEvents, ReadAsRfc5545) {
    ASSERT_TRUE(berlinZone);
    // The window is given again as text to the script below, and both must stay the same. It
    // reaches past Berlin's change to winter time on 25 October 2026, which the first case
    // crosses.
    const QDateTime from = feedUtc(2026, 6, 1);
    const QDateTime to = feedUtc(2026, 12, 1);
    struct Case {
        const char* what;
        QStringList lines;
        QStringList expected;
        bool oracle;
    };
    const QString begin = u"BEGIN:VEVENT"_qs;
    const QString end = u"END:VEVENT"_qs;
    // Worked times: 09:00 UTC is 11:00 in Berlin on 18 October and 10:00 from 25 October on. 1
    // July 2026 is a Wednesday, so BYDAY=MO with COUNT=2 leaves one Monday, 6 July, after the
    // start itself. In July 09:00 in New York is 15:00 in Berlin, so RECURRENCE-ID 13 July 15:00
    // names that occurrence. In the feed's own zone 09:00 is 13:00 UTC at -0400 on 26 October,
    // hence 14:00 in Berlin, and 14:00 UTC at -0500 on 2 November, hence 15:00.
    const Case cases[] = {
        {"a UTC series stays at its UTC time over the change of offset",
         {begin, u"UID:u"_qs, u"SUMMARY:U"_qs, u"DTSTART:20261018T090000Z"_qs, u"DTEND:20261018T093000Z"_qs,
          u"RRULE:FREQ=WEEKLY;COUNT=3"_qs, end},
         {u"10-18 11:00 U"_qs, u"10-25 10:00 U"_qs, u"11-01 10:00 U"_qs}, true},
        {"a start the rule does not produce is the first occurrence and counts",
         {begin, u"UID:a"_qs, u"SUMMARY:A"_qs, u"DTSTART;TZID=Europe/Berlin:20260701T100000"_qs,
          u"RRULE:FREQ=WEEKLY;BYDAY=MO;COUNT=2"_qs, end},
         {u"07-01 10:00 A"_qs, u"07-06 10:00 A"_qs}, false},
        {"UNTIL before the start leaves the start",
         {begin, u"UID:b"_qs, u"SUMMARY:B"_qs, u"DTSTART;TZID=Europe/Berlin:20260701T100000"_qs,
          u"RRULE:FREQ=DAILY;UNTIL=20260601T000000Z"_qs, end},
         {u"07-01 10:00 B"_qs}, false}, // recurring_ical_events drops the start
        {"COUNT=-1 leaves the start",
         {begin, u"UID:c"_qs, u"SUMMARY:C"_qs, u"DTSTART;TZID=Europe/Berlin:20260701T100000"_qs,
          u"RRULE:FREQ=DAILY;COUNT=-1"_qs, end},
         {u"07-01 10:00 C"_qs}, false},
        {"an all-day series moved by a RECURRENCE-ID with a time",
         {begin, u"UID:d"_qs, u"SUMMARY:D"_qs, u"DTSTART;VALUE=DATE:20260706"_qs, u"RRULE:FREQ=DAILY;COUNT=3"_qs, end,
          begin, u"UID:d"_qs, u"SUMMARY:D moved"_qs, u"RECURRENCE-ID:20260707T000000Z"_qs,
          u"DTSTART;VALUE=DATE:20260710"_qs, end},
         {u"07-06 00:00 D"_qs, u"07-08 00:00 D"_qs, u"07-10 00:00 D moved"_qs}, false},
        {"an override named in another zone",
         {begin, u"UID:e"_qs, u"SUMMARY:E"_qs, u"DTSTART;TZID=America/New_York:20260706T090000"_qs,
          u"DURATION:PT1H"_qs, u"RRULE:FREQ=WEEKLY;COUNT=3"_qs, end,
          begin, u"UID:e"_qs, u"SUMMARY:E moved"_qs, u"RECURRENCE-ID;TZID=Europe/Berlin:20260713T150000"_qs,
          u"DTSTART;TZID=Europe/Berlin:20260713T170000"_qs, u"DURATION:PT1H"_qs, end},
         {u"07-06 15:00 E"_qs, u"07-13 17:00 E moved"_qs, u"07-20 15:00 E"_qs}, true},
        {"a floating RECURRENCE-ID is read in the series' zone",
         {begin, u"UID:f"_qs, u"SUMMARY:F"_qs, u"DTSTART;TZID=America/New_York:20260706T090000"_qs,
          u"RRULE:FREQ=WEEKLY;COUNT=2"_qs, end,
          begin, u"UID:f"_qs, u"SUMMARY:F moved"_qs, u"RECURRENCE-ID:20260713T090000"_qs,
          u"DTSTART:20260714T090000Z"_qs, end},
         {u"07-06 15:00 F"_qs, u"07-14 11:00 F moved"_qs}, false},
        {"a later override of the same occurrence replaces the earlier",
         {begin, u"UID:g"_qs, u"SUMMARY:G"_qs, u"DTSTART:20260706T080000Z"_qs, u"DTEND:20260706T090000Z"_qs,
          u"RRULE:FREQ=DAILY;COUNT=2"_qs, end,
          begin, u"UID:g"_qs, u"SUMMARY:G first"_qs, u"SEQUENCE:1"_qs, u"RECURRENCE-ID:20260707T080000Z"_qs,
          u"DTSTART:20260707T120000Z"_qs, u"DTEND:20260707T130000Z"_qs, end,
          begin, u"UID:g"_qs, u"SUMMARY:G second"_qs, u"SEQUENCE:2"_qs, u"RECURRENCE-ID:20260707T080000Z"_qs,
          u"DTSTART:20260707T140000Z"_qs, u"DTEND:20260707T150000Z"_qs, end},
         {u"07-06 10:00 G"_qs, u"07-07 16:00 G second"_qs}, true},
        {"RDATE dates, date-times and periods with their own length",
         {begin, u"UID:h"_qs, u"SUMMARY:H"_qs, u"DTSTART;TZID=Europe/Berlin:20260706T100000"_qs,
          u"DTEND;TZID=Europe/Berlin:20260706T110000"_qs,
          u"RDATE;TZID=Europe/Berlin:20260708T100000,20260709T140000"_qs,
          u"RDATE;VALUE=PERIOD:20260710T080000Z/PT3H,20260711T080000Z/20260711T083000Z"_qs, end},
         {u"07-06 10:00 H (60)"_qs, u"07-08 10:00 H (60)"_qs, u"07-09 14:00 H (60)"_qs, u"07-10 10:00 H (180)"_qs,
          u"07-11 10:00 H (30)"_qs}, false}, // recurring_ical_events cannot sort periods among date-times
        {"the last weekday of the month",
         {begin, u"UID:i"_qs, u"SUMMARY:I"_qs, u"DTSTART;TZID=Europe/Berlin:20260630T160000"_qs,
          u"RRULE:FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1;COUNT=3"_qs, end},
         {u"06-30 16:00 I"_qs, u"07-31 16:00 I"_qs, u"08-31 16:00 I"_qs}, true},
        {"Outlook's zone of Kyiv",
         {begin, u"UID:j"_qs, u"SUMMARY:J"_qs, u"DTSTART;TZID=FLE Standard Time:20260706T100000"_qs, end},
         {u"07-06 09:00 J"_qs}, false},
        {"a zone the feed defines itself (VTIMEZONE with its rules)",
         {u"BEGIN:VTIMEZONE"_qs, u"TZID:Firmenzeit Ost"_qs,
          u"BEGIN:STANDARD"_qs, u"DTSTART:16011104T020000"_qs, u"RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11"_qs,
          u"TZOFFSETFROM:-0400"_qs, u"TZOFFSETTO:-0500"_qs, u"END:STANDARD"_qs,
          u"BEGIN:DAYLIGHT"_qs, u"DTSTART:16010311T020000"_qs, u"RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"_qs,
          u"TZOFFSETFROM:-0500"_qs, u"TZOFFSETTO:-0400"_qs, u"END:DAYLIGHT"_qs, u"END:VTIMEZONE"_qs,
          begin, u"UID:l"_qs, u"SUMMARY:L"_qs, u"DTSTART;TZID=Firmenzeit Ost:20261026T090000"_qs,
          u"DTEND;TZID=Firmenzeit Ost:20261026T093000"_qs, u"RRULE:FREQ=WEEKLY;COUNT=3"_qs, end},
         {u"10-26 14:00 L"_qs, u"11-02 15:00 L"_qs, u"11-09 15:00 L"_qs}, true},
        {"the feed's zone also after the event that names it", // recurring_ical_events misses it there
         {begin, u"UID:l"_qs, u"SUMMARY:L"_qs, u"DTSTART;TZID=Firmenzeit Ost:20261026T090000"_qs,
          u"DTEND;TZID=Firmenzeit Ost:20261026T093000"_qs, u"RRULE:FREQ=WEEKLY;COUNT=3"_qs, end,
          u"BEGIN:VTIMEZONE"_qs, u"TZID:Firmenzeit Ost"_qs,
          u"BEGIN:STANDARD"_qs, u"DTSTART:16011104T020000"_qs, u"RRULE:FREQ=YEARLY;BYDAY=1SU;BYMONTH=11"_qs,
          u"TZOFFSETFROM:-0400"_qs, u"TZOFFSETTO:-0500"_qs, u"END:STANDARD"_qs,
          u"BEGIN:DAYLIGHT"_qs, u"DTSTART:16010311T020000"_qs, u"RRULE:FREQ=YEARLY;BYDAY=2SU;BYMONTH=3"_qs,
          u"TZOFFSETFROM:-0500"_qs, u"TZOFFSETTO:-0400"_qs, u"END:DAYLIGHT"_qs, u"END:VTIMEZONE"_qs},
         {u"10-26 14:00 L"_qs, u"11-02 15:00 L"_qs, u"11-09 15:00 L"_qs}, false},
        {"a zone of the database wins over the feed's block of the same name",
         {u"BEGIN:VTIMEZONE"_qs, u"TZID:America/New_York"_qs, u"BEGIN:STANDARD"_qs, u"DTSTART:19700101T000000"_qs,
          u"TZOFFSETFROM:+0900"_qs, u"TZOFFSETTO:+0900"_qs, u"END:STANDARD"_qs, u"END:VTIMEZONE"_qs,
          begin, u"UID:m"_qs, u"SUMMARY:M"_qs, u"DTSTART;TZID=America/New_York:20260706T090000"_qs, end},
         {u"07-06 15:00 M"_qs}, false},
        {"a zone link",
         {begin, u"UID:k"_qs, u"SUMMARY:K"_qs, u"DTSTART;TZID=US/Eastern:20260706T100000"_qs, end},
         {u"07-06 16:00 K"_qs}, true},
    };
    testsupport::TempDir folder;
    for (const Case& c : cases) {
        const QString text = feed(c.lines);
        QFile::remove(folder.file(u"case.ics"_qs));
        QStringList ours;
        QStringList ourTimes;
        for (const CalendarEvent& event : ICSCalendar::events(text, from, to, {})) {
            // The minutes matter in the RDATE case, where a period brings its own length: PT3H
            // gives 180 and 08:00 to 08:30 gives 30, while the plain dates take the 60 of DTSTART
            // to DTEND.
            const qint64 minutes = event.start.secsTo(event.end) / 60;
            // The RDATE case is recognised by its description, compared by content through
            // string_view and not by pointer. Rewording the description in the table alone drops
            // the minutes from the text and fails the case.
            ours.append(event.start.toTimeZone(QTimeZone("Europe/Berlin")).toString(u"MM-dd HH:mm "_qs) + event.title +
                        (c.what == std::string_view("RDATE dates, date-times and periods with their own length")
                             ? u" (%1)"_qs.arg(minutes)
                             : QString()));
            // All-day events and events already running at the window's start are kept out of the
            // script comparison; ours still has them.
            if (!event.isAllDay && event.start >= from)
                ourTimes.append(u"%1 %2 %3"_qs.arg(event.start.toSecsSinceEpoch()).arg(event.end.toSecsSinceEpoch()).arg(event.title));
        }
        // ours is compared unsorted, so the reader itself must return the occurrences in order of
        // start, with a moved one at its new place.
        EXPECT_EQ(ours, c.expected) << c.what;
        if (!c.oracle)
            continue;
        testsupport::writeFile(folder.file(u"case.ics"_qs), text.toUtf8());
        const testsupport::ProcessResult oracle = testsupport::run(
            testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/ics_oracle.py"),
                                    folder.file(u"case.ics"_qs), u"2026-06-01T00:00:00"_qs, u"2026-12-01T00:00:00"_qs});
        ASSERT_EQ(oracle.exitCode, 0) << c.what << oracle.err.toStdString();
        // Only this list is put into text order, to match the script's lines.
        ourTimes.sort();
        EXPECT_EQ(ourTimes, QString::fromUtf8(oracle.out).trimmed().split(u'\n')) << c.what;
    }
}

// Hostile copies of one moved occurrence replace each other instead of adding up.
TEST(ICSCalendarEvents, ManyCopiesOfOneOverride) {
    // Daily from 6 to 19 July 2026 gives 14 occurrences. The 20000 overrides all name the one of 7
    // July 08:00 and move it to 10:00, so the result stays at 14, and the moved one is still
    // second, ahead of 8 July 08:00.
    QStringList lines{u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Serie"_qs, u"DTSTART:20260706T080000Z"_qs,
                      u"RRULE:FREQ=DAILY;COUNT=14"_qs, u"END:VEVENT"_qs};
    for (int i = 0; i < 20000; ++i)
        lines += QStringList{u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Moved"_qs, u"RECURRENCE-ID:20260707T080000Z"_qs,
                             u"DTSTART:20260707T100000Z"_qs, u"END:VEVENT"_qs};
    const QList<CalendarEvent> events = eventsOf(lines, feedUtc(2026, 7, 1), feedUtc(2026, 8, 1));
    ASSERT_EQ(events.size(), 14);
    EXPECT_EQ(events.at(1).title, u"Moved"_qs);
    EXPECT_EQ(events.at(1).start, feedUtc(2026, 7, 7, 10));
}

// A feed that asks for endless work is read up to its budget, quickly, and says so.
TEST(ICSCalendarEvents, AFeedsExpansionIsBounded) {
    QStringList lines;
    // The rule names every month and every weekday, which makes it daily from 1970, with a COUNT
    // far too high to be reached by the window. Up to 6 July 2026 that is 20640 days for one
    // series and over four million for 200. The start time runs from 10:00:00 to 10:00:49, padded
    // to six digits, so the series do not all share one start.
    for (int i = 0; i < 200; ++i)
        lines += QStringList{u"BEGIN:VEVENT"_qs, u"UID:%1"_qs.arg(i), u"SUMMARY:S%1"_qs.arg(i),
                             u"DTSTART:19700101T%1Z"_qs.arg(100000 + i % 50, 6, 10, QChar(u'0')),
                             u"RRULE:FREQ=YEARLY;COUNT=2000000000;BYMONTH=1,2,3,4,5,6,7,8,9,10,11,12;BYDAY=MO,TU,WE,TH,FR,SA,SU"_qs, u"END:VEVENT"_qs};
    const QString text = feed(lines);
    EXPECT_LE(text.size(), 40 * 1024);
    QElapsedTimer timer;
    timer.start();
    // The budget is handed in by pointer and its exhausted flag is read afterwards. Each feed here
    // gets its own object, so the flag speaks for that feed alone.
    InstantBudget budget{ICSCalendar::feedInstantBudget};
    const QList<CalendarEvent> day =
        ICSCalendar::events(ICSCalendar::rawEvents(text), feedUtc(2026, 7, 6), feedUtc(2026, 7, 7), {}, &budget);
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(500));
    // Every series has its occurrence of that day: the skipped years were not expanded.
    EXPECT_EQ(day.size(), 200);
    EXPECT_FALSE(budget.exhausted);

    // Every second of the day: far more than the budget allows.
    QStringList minutes;
    for (int m = 0; m < 60; ++m)
        minutes.append(QString::number(m));
    // 24 hours, 60 minutes and 6 values for the second make 8640 instants a day, or 267840 over
    // the 31 days of the window.
    const QString hostile = feed({u"BEGIN:VEVENT"_qs, u"UID:x"_qs, u"DTSTART:20260706T000000Z"_qs, u"SUMMARY:X"_qs,
                                  u"RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23;"
                                  u"BYMINUTE="_qs + minutes.join(u',') + u";BYSECOND=0,10,20,30,40,50"_qs,
                                  u"END:VEVENT"_qs});
    timer.restart();
    InstantBudget spent{ICSCalendar::feedInstantBudget};
    const QList<CalendarEvent> many =
        ICSCalendar::events(ICSCalendar::rawEvents(hostile), feedUtc(2026, 7, 6), feedUtc(2026, 8, 6), {}, &spent);
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(1500));
    EXPECT_TRUE(spent.exhausted);
    // Running out of budget cuts the list short instead of emptying it: over a thousand
    // occurrences still come back, and no more than the budget's number.
    EXPECT_GT(many.size(), 1000);
    EXPECT_LE(many.size(), ICSCalendar::feedInstantBudget);

    // Rules that match nearly nothing, counted from long ago: the days looked at are bounded too.
    QStringList barren;
    // 30 February does not exist, so the rule can never fill its COUNT of 5, and an unbounded
    // search would go on year after year from 1900 for each of the 3000 series.
    for (int i = 0; i < 3000; ++i)
        barren += QStringList{u"BEGIN:VEVENT"_qs, u"UID:b%1"_qs.arg(i), u"SUMMARY:B"_qs, u"DTSTART:19000101T090000Z"_qs,
                              u"RRULE:FREQ=YEARLY;COUNT=5;BYMONTH=2;BYMONTHDAY=30"_qs, u"END:VEVENT"_qs};
    timer.restart();
    InstantBudget few{ICSCalendar::feedInstantBudget};
    // The result is of no interest; what counts is the time taken and the flag, which must be set
    // though the rules yield no date.
    ICSCalendar::events(ICSCalendar::rawEvents(feed(barren)), feedUtc(2026, 7, 6), feedUtc(2026, 7, 7), {}, &few);
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(2000));
    EXPECT_TRUE(few.exhausted);

    // A zone of the feed's own that changes its offset every minute, and a series with tens of
    // thousands of extra and excluded dates.
    QStringList dates;
    QStringList excluded;
    // The day cycles through the 365 of 2026 and the time is put together as an HHmmss number. For
    // i = 7265 the hour is 7265 / 3600 = 2 and the minute 7265 % 60 = 5, which gives 020500 on 27
    // November. excluded holds the same instant one second later, 020501. As i stays below 30000
    // the hour is at most 8, so no date falls on the 09:00 of the series.
    for (int i = 0; i < 30000; ++i) {
        const QString day = QDate(2026, 1, 1).addDays(i % 365).toString(u"yyyyMMdd"_qs);
        dates.append(day + u"T%1"_qs.arg(i % 86400 / 3600 * 10000 + i % 60 * 100, 6, 10, QChar(u'0')));
        excluded.append(day + u"T%1"_qs.arg(i % 86400 / 3600 * 10000 + i % 60 * 100 + 1, 6, 10, QChar(u'0')));
    }
    // The zone's rule starts a period every minute, 1440 times a day from 1970 on, with the offset
    // +0100 on both sides. A reader that listed every such start up to July 2026 would go through
    // almost 30 million of them.
    const QString crowded = feed({u"BEGIN:VTIMEZONE"_qs, u"TZID:Unruhig"_qs, u"BEGIN:STANDARD"_qs,
                                  u"DTSTART:19700101T000000"_qs, u"RRULE:FREQ=DAILY;BYHOUR=0,1,2,3,4,5,6,7,8,9,10,11,12,"
                                  u"13,14,15,16,17,18,19,20,21,22,23;BYMINUTE="_qs + minutes.join(u','),
                                  u"TZOFFSETFROM:+0100"_qs, u"TZOFFSETTO:+0100"_qs, u"END:STANDARD"_qs,
                                  u"END:VTIMEZONE"_qs, u"BEGIN:VEVENT"_qs, u"UID:y"_qs, u"SUMMARY:Y"_qs,
                                  u"DTSTART;TZID=Unruhig:20260706T090000"_qs, u"RRULE:FREQ=DAILY"_qs,
                                  u"RDATE;TZID=Unruhig:"_qs + dates.join(u','),
                                  u"EXDATE;TZID=Unruhig:"_qs + excluded.join(u','), u"END:VEVENT"_qs});
    timer.restart();
    const QList<CalendarEvent> crowd = ICSCalendar::events(crowded, feedUtc(2026, 7, 6), feedUtc(2026, 7, 13), {});
    EXPECT_LT(timer.elapsed(), testsupport::wallClockBound(2000));
    // The daily rule alone gives 09:00 on 6 to 12 July, seven occurrences; extra dates may come on
    // top, so only a lower limit is set.
    EXPECT_GE(crowd.size(), 7);
}

TEST(ICSCalendarEvents, Invitees) {
    const QList<CalendarEvent> events = eventsOf(
        {u"BEGIN:VEVENT"_qs, u"DTSTART:20240601T100000Z"_qs,
         u"ATTENDEE;CUTYPE=room;CN=Raum:mailto:r@x.de"_qs, u"ATTENDEE;CUTYPE=Resource:mailto:beamer@x.de"_qs,
         u"ATTENDEE;CUTYPE=GROUP;CN=Team:mailto:team@x.de"_qs, u"ATTENDEE:MAILTO:Eva.Berg@x.de"_qs,
         u"ATTENDEE;CN=Eva:mailto:eva.berg@X.DE"_qs, u"ATTENDEE;CN=\\, Kai\\, :urn:uuid:1"_qs,
         u"ATTENDEE:urn:uuid:2"_qs, u"ATTENDEE;CN= \t:mailto:@x.de"_qs, u"ATTENDEE;CN=Ich:mailto:ME@x.de"_qs,
         u"ATTENDEE;CN=Ohne Adresse:tel:+49"_qs, u"END:VEVENT"_qs},
        feedUtc(2024, 1, 1), feedUtc(2025, 1, 1), {u"me@x.de"_qs});
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].invitees, (QList<CalendarEvent::Invitee>{
                                      {u"Team"_qs, u"team@x.de"_qs},
                                      {u"Eva.Berg"_qs, u"Eva.Berg@x.de"_qs},
                                      {u", Kai,"_qs, std::nullopt},
                                      {u"Ohne Adresse"_qs, std::nullopt},
                                  }));
}

TEST(ICSCalendarEvents, LinkChoice) {
    // Gives an empty string both when no event is read and when the event has no link, so the last
    // check alone does not tell the two apart.
    auto linkOf = [](const QStringList& properties) -> QString {
        QStringList lines{u"BEGIN:VEVENT"_qs, u"DTSTART:20240601T100000Z"_qs};
        lines += properties;
        lines.append(u"END:VEVENT"_qs);
        const QList<CalendarEvent> events = eventsOf(lines);
        return events.isEmpty() || !events[0].joinURL ? QString() : events[0].joinURL->toString();
    };
    // The conference property wins although LOCATION comes first in the text, so the rank of the
    // property decides and not its line.
    EXPECT_EQ(linkOf({u"LOCATION:https://zoom.us/j/1"_qs, u"X-MICROSOFT-SKYPETEAMSMEETINGURL:https://teams.microsoft.com/l/2"_qs}),
              u"https://teams.microsoft.com/l/2"_qs);
    EXPECT_EQ(linkOf({u"URL:https://zoom.us/j/early"_qs, u"X-GOOGLE-CONFERENCE:https://meet.google.com/aaa-bbbb-ccc"_qs}),
              u"https://meet.google.com/aaa-bbbb-ccc"_qs);
    EXPECT_EQ(linkOf({u"DESCRIPTION:https://zoom.us/j/desc"_qs, u"LOCATION:https://acme.webex.com/loc"_qs}),
              u"https://zoom.us/j/desc"_qs);
    // A LOCATION link to an ordinary page is passed over and the search goes on. The escaped
    // newline has to become a real one first: left as a backslash and n, the letter would stand
    // right before https and the link would not count.
    EXPECT_EQ(linkOf({u"LOCATION:https://example.org/room"_qs, u"DESCRIPTION:Einwahl:\\nhttps://zoom.us/j/9"_qs}),
              u"https://zoom.us/j/9"_qs);
    EXPECT_EQ(linkOf({u"URL:https://example.org/x"_qs}), QString());
}

} // namespace
