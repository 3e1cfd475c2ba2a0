#include "CalendarSources/ICSCalendar.h"

#include "TestSupport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace calendarsources;

namespace {

const bool berlinZone = (qputenv("TZ", "Europe/Berlin"), true);

const QString fixture = QStringLiteral(VESKARA_TEST_SOURCE_DIR "/calendarsources/fixtures/team.ics");

QDateTime feedUtc(int y, int mo, int d, int h = 0, int mi = 0) {
    return QDateTime(QDate(y, mo, d), QTime(h, mi), Qt::UTC);
}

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
    ours.sort();
    EXPECT_GT(expected.size(), 30);
    EXPECT_EQ(ours, expected);
}

TEST(ICSCalendarFeed, SeriesDetails) {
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
    EXPECT_EQ(board[0].start, feedUtc(2024, 4, 26, 13));
    EXPECT_EQ(board[0].end, feedUtc(2024, 4, 26, 14, 15));
    EXPECT_EQ(board[0].joinURL, QUrl(u"https://acme.webex.com/meet/board"_qs));
}

TEST(ICSCalendarLines, Unfolding) {
    EXPECT_EQ(ICSCalendar::unfold(u"A:1\r\n  two\r\n\tthree\nB:2\rC:3\r\n\r\n x"_qs),
              (QStringList{u"A:1 twothree"_qs, u"B:2"_qs, u"C:3"_qs, u"x"_qs})); // " x" continues the empty line
    EXPECT_EQ(ICSCalendar::unfold(u" lead\nA:1"_qs), (QStringList{u" lead"_qs, u"A:1"_qs}));
}

TEST(ICSCalendarLines, ContentLines) {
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
    const QDateTime from = feedUtc(2024, 6, 1, 10);
    const QDateTime to = feedUtc(2024, 6, 1, 12);
    struct Case {
        const char* what;
        QStringList lines;
        std::optional<qint64> lengthSeconds;
    };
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
    const QStringList series = {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Serie"_qs, u"DTSTART:20240603T080000Z"_qs,
                                u"DTEND:20240603T090000Z"_qs, u"RRULE:FREQ=WEEKLY;COUNT=4"_qs};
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
        {"a second master is listed too",
         {},
         {u"BEGIN:VEVENT"_qs, u"UID:s"_qs, u"SUMMARY:Copy"_qs, u"DTSTART:20240605T080000Z"_qs, u"END:VEVENT"_qs},
         {u"06-03 08:00:00 Serie"_qs, u"06-05 08:00:00 Copy"_qs, u"06-10 08:00:00 Serie"_qs, u"06-17 08:00:00 Serie"_qs,
          u"06-24 08:00:00 Serie"_qs}},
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
    auto linkOf = [](const QStringList& properties) -> QString {
        QStringList lines{u"BEGIN:VEVENT"_qs, u"DTSTART:20240601T100000Z"_qs};
        lines += properties;
        lines.append(u"END:VEVENT"_qs);
        const QList<CalendarEvent> events = eventsOf(lines);
        return events.isEmpty() || !events[0].joinURL ? QString() : events[0].joinURL->toString();
    };
    EXPECT_EQ(linkOf({u"LOCATION:https://zoom.us/j/1"_qs, u"X-MICROSOFT-SKYPETEAMSMEETINGURL:https://teams.microsoft.com/l/2"_qs}),
              u"https://teams.microsoft.com/l/2"_qs);
    EXPECT_EQ(linkOf({u"URL:https://zoom.us/j/early"_qs, u"X-GOOGLE-CONFERENCE:https://meet.google.com/aaa-bbbb-ccc"_qs}),
              u"https://meet.google.com/aaa-bbbb-ccc"_qs);
    EXPECT_EQ(linkOf({u"DESCRIPTION:https://zoom.us/j/desc"_qs, u"LOCATION:https://acme.webex.com/loc"_qs}),
              u"https://zoom.us/j/desc"_qs);
    EXPECT_EQ(linkOf({u"LOCATION:https://example.org/room"_qs, u"DESCRIPTION:Einwahl:\\nhttps://zoom.us/j/9"_qs}),
              u"https://zoom.us/j/9"_qs);
    EXPECT_EQ(linkOf({u"URL:https://example.org/x"_qs}), QString());
}

} // namespace
