#include "App/Sources/Calendar/DesktopCalendars.h"

#include "CalendarSources/ICSCalendar.h"
#include "SessionServices.h"
#include "Support/ProgramModule.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QTimeZone>
#include <csignal>

using app::DesktopCalendars;
using calendarsources::CalendarEvent;

namespace {

const char* const registryProgram = "/usr/libexec/evolution-source-registry";
const char* const factoryProgram = "/usr/libexec/evolution-calendar-factory";

// A series with an exception, a moved occurrence, a time zone and invitees, once in a desktop
// calendar and once as a feed: both readers must give the same occurrences.
const char* const seriesText =
    "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//veskara tests//EN\r\n"
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\nDTSTART:19700329T020000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\nDTSTART:19701025T030000\r\n"
    "RRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\nEND:VTIMEZONE\r\n"
    "BEGIN:VEVENT\r\nUID:series-1@veskara.test\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Wochenrunde\r\n"
    "DTSTART;TZID=Europe/Berlin:20240312T100000\r\nDTEND;TZID=Europe/Berlin:20240312T103000\r\n"
    "RRULE:FREQ=WEEKLY;COUNT=6\r\nEXDATE;TZID=Europe/Berlin:20240319T100000\r\n"
    "ORGANIZER;CN=Ana Lima:mailto:ana@example.org\r\n"
    "ATTENDEE;CN=Bo Berg;PARTSTAT=ACCEPTED:mailto:bo@example.org\r\n"
    "LOCATION:https://teams.microsoft.com/l/meetup-join/abc\r\nEND:VEVENT\r\n"
    "BEGIN:VEVENT\r\nUID:series-1@veskara.test\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Wochenrunde (verschoben)\r\n"
    "RECURRENCE-ID;TZID=Europe/Berlin:20240402T100000\r\n"
    "DTSTART;TZID=Europe/Berlin:20240403T140000\r\nDTEND;TZID=Europe/Berlin:20240403T143000\r\nEND:VEVENT\r\n"
    "END:VCALENDAR\r\n";

void writeFile(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

// The same kind of series as a CalDAV calendar holds it: its own name, and a series moved to
// summer time.
QByteArray caldavSeriesText() {
    return QByteArray(seriesText)
        .replace("series-1@veskara.test", "series-2@veskara.test")
        .replace("Wochenrunde", "Planung")
        .replace("20240312T1", "20240314T1")
        .replace("20240319T1", "20240328T1")
        .replace("20240402T1", "20240411T1")
        .replace("COUNT=6", "COUNT=5;INTERVAL=2");
}

// Evolution Data Server's registry and calendar factory on the test's private bus, over a home
// folder of the test's own with two calendars: a local one, and a CalDAV one served by Radicale on
// 127.0.0.1.
class DesktopCalendarsTest : public testsupport::SessionBusTest {
protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        if (!QFile::exists(QString::fromLatin1(registryProgram)) || !QFile::exists(QString::fromLatin1(factoryProgram)))
            GTEST_SKIP() << "Evolution Data Server is not installed";
        // When the private bus ends with the test process, a GLib connection of the EDS client
        // raises SIGTERM on the process (exit on close); the test is over by then.
        std::signal(SIGTERM, SIG_IGN);
        const QString home = dir.path();
        writeFile(home + u"/.config/evolution/sources/team.source"_qs,
                  "[Data Source]\nDisplayName=Team\nEnabled=true\nParent=local-stub\n\n"
                  "[Calendar]\nBackendName=local\nSelected=true\n");
        writeFile(home + u"/.local/share/evolution/calendar/team/calendar.ics"_qs, seriesText);
        // The user's mail identity: the local calendar itself reports no address.
        writeFile(home + u"/.config/evolution/sources/me.source"_qs,
                  "[Data Source]\nDisplayName=Ich\nEnabled=true\n\n[Mail Identity]\nAddress=Me@Example.org\nName=Ich\n");
        const QString caldavItems = home + u"/caldav-source.ics"_qs;
        writeFile(caldavItems, caldavSeriesText());
        QString error;
        const int port = testsupport::startStandIn(
            caldav,
            {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/caldav_server.py"), home + u"/radicale"_qs,
             u"ana/planung"_qs, caldavItems},
            u"CalDAV server"_qs, &error);
        ASSERT_NE(port, 0) << error.toStdString();
        caldavCollection = u"http://127.0.0.1:"_qs + QString::number(port) + u"/ana/planung/"_qs;
        writeFile(home + u"/.config/evolution/sources/planung.source"_qs,
                  "[Data Source]\nDisplayName=Planung\nEnabled=true\nParent=caldav-stub\n\n"
                  "[Authentication]\nHost=127.0.0.1\nMethod=none\nPort=" +
                      QByteArray::number(port) +
                      "\nUser=ana\nRememberPassword=false\n\n"
                      "[Security]\nMethod=none\n\n"
                      "[Offline]\nStaySynchronized=true\n\n"
                      "[Calendar]\nBackendName=caldav\nSelected=true\n\n"
                      "[WebDAV Backend]\nResourcePath=/ana/planung/\n");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Nothing of the calendars' traffic may leave the machine through a proxy.
        for (const char* proxy : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
            environment.remove(QString::fromLatin1(proxy));
        environment.insert(u"HOME"_qs, home);
        environment.insert(u"XDG_CONFIG_HOME"_qs, home + u"/.config"_qs);
        environment.insert(u"XDG_DATA_HOME"_qs, home + u"/.local/share"_qs);
        environment.insert(u"XDG_CACHE_HOME"_qs, home + u"/.cache"_qs);
        environment.insert(u"GSETTINGS_BACKEND"_qs, u"memory"_qs);
        for (QProcess* process : {&registry, &factory}) {
            process->setProcessEnvironment(environment);
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        }
        registry.start(QString::fromLatin1(registryProgram), {});
        ASSERT_TRUE(waitForName(u"org.gnome.evolution.dataserver.Sources5"_qs));
        factory.start(QString::fromLatin1(factoryProgram), {});
        ASSERT_TRUE(waitForName(u"org.gnome.evolution.dataserver.Calendar8"_qs));
    }
    void TearDown() override {
        for (QProcess* process : {&factory, &registry}) {
            process->terminate();
            if (!process->waitForFinished(3000))
                process->kill();
            process->waitForFinished(3000);
        }
        testsupport::endStandIn(caldav);
    }

    static bool waitForName(const QString& name) {
        return testsupport::processEventsUntil(
            [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); }, 20000);
    }

    testsupport::TempDir dir;
    QProcess registry;
    QProcess factory;
    QProcess caldav;
    QString caldavCollection;
};

QStringList described(QList<CalendarEvent> events) {
    std::sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.start < b.start; });
    QStringList lines;
    for (const CalendarEvent& event : events) {
        QStringList invitees;
        for (const auto& invitee : event.invitees)
            invitees.append(invitee.name + u" <"_qs + invitee.email.value_or(QString()) + u">"_qs);
        lines.append(event.start.toUTC().toString(Qt::ISODate) + u" – "_qs + event.end.toUTC().toString(Qt::ISODate) +
                     u" "_qs + event.title + u" | "_qs + invitees.join(u", "_qs) + u" | "_qs +
                     event.joinURL.value_or(QUrl()).toString());
    }
    return lines;
}

// The user's own answer counts: a declined invitation is declined, and the user is no invitee of
// their own meetings, though the local calendar reports no address of the user. (Run within the
// test that starts the calendars: the calendar clients are kept for the whole process.)
void theUsersOwnAnswerAndAddressCount(DesktopCalendars& desktop) {
    struct Invitation {
        const char* uid;
        const char* answer;
        const char* start;
    };
    for (const Invitation& invitation : {Invitation{"declined@veskara.test", "DECLINED", "20240321T090000Z"},
                                         Invitation{"accepted@veskara.test", "ACCEPTED", "20240321T130000Z"}}) {
        const QByteArray text = QByteArray("BEGIN:VEVENT\r\nUID:") + invitation.uid +
                                "\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:" + invitation.answer + "\r\nDTSTART:" +
                                invitation.start + "\r\nDURATION:PT30M\r\nORGANIZER;CN=Ana Lima:mailto:ana@example.org\r\n"
                                "ATTENDEE;CN=Ich;PARTSTAT=" + invitation.answer + ":mailto:me@example.org\r\n"
                                "ATTENDEE;CN=Bo Berg;PARTSTAT=DECLINED:mailto:bo@example.org\r\nEND:VEVENT\r\n";
        const testsupport::ProcessResult add = testsupport::run(
            testsupport::python(),
            {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/eds_add_event.py"), u"team"_qs, QString::fromLatin1(text)});
        ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    }
    const QDateTime from(QDate(2024, 3, 21), QTime(0, 0), QTimeZone::utc());
    std::optional<QList<CalendarEvent>> read;
    desktop.events(from, from.addDays(1), [&](QList<CalendarEvent> events) { read = std::move(events); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return read.has_value(); }, 30000));
    QStringList seen;
    for (const CalendarEvent& event : *read) {
        if (event.title != u"DECLINED" && event.title != u"ACCEPTED")
            continue;
        QStringList names;
        for (const auto& invitee : event.invitees)
            names.append(invitee.name);
        seen.append(event.title + (event.isDeclined ? u" abgelehnt: "_qs : u": "_qs) + names.join(u", "_qs));
    }
    seen.sort();
    EXPECT_EQ(seen, (QStringList{u"ACCEPTED: Ana Lima, Bo Berg"_qs, u"DECLINED abgelehnt: Ana Lima, Bo Berg"_qs}));
}

TEST_F(DesktopCalendarsTest, SeriesOfALocalAndACalDAVCalendarReadAsTheFeedReaderReadsThem) {
    support::ManualClock clock{QDateTime(QDate(2024, 3, 1), QTime(8, 0), QTimeZone::utc())};
    DesktopCalendars desktop(clock, std::chrono::seconds(30));
    bool reachable = false;
    bool probed = false;
    desktop.probe([&](bool found) {
        reachable = found;
        probed = true;
    });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return probed; }, 20000));
    EXPECT_TRUE(reachable);

    const QDateTime from(QDate(2024, 3, 1), QTime(0, 0), QTimeZone::utc());
    const QDateTime to(QDate(2024, 5, 1), QTime(0, 0), QTimeZone::utc());
    const QStringList local = described(calendarsources::ICSCalendar::events(QString::fromUtf8(seriesText), from, to, {}));
    ASSERT_EQ(local.size(), 5); // six weeks, one excluded, one moved
    // The CalDAV calendar as the server hands it out as one feed (its own order of properties).
    const testsupport::ProcessResult served = testsupport::run(
        testsupport::python(),
        {u"-c"_qs, u"import sys, urllib.request; sys.stdout.buffer.write(urllib.request.urlopen(sys.argv[1]).read())"_qs,
         caldavCollection});
    ASSERT_EQ(served.exitCode, 0);
    const QStringList remote = described(calendarsources::ICSCalendar::events(QString::fromUtf8(served.out), from, to, {}));
    ASSERT_EQ(remote.size(), 3); // every two weeks: one excluded, one moved, the fifth in May
    QStringList expected = local + remote;
    expected.sort();

    // The CalDAV calendar's copy on this computer fills after its first sync with the server.
    QStringList seen;
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            std::optional<QList<CalendarEvent>> read;
            desktop.events(from, to, [&](QList<CalendarEvent> events) { read = std::move(events); });
            if (!testsupport::processEventsUntil([&] { return read.has_value(); }, 30000))
                return false;
            seen = described(*read);
            seen.sort();
            return seen.size() >= expected.size();
        },
        60000))
        << seen.join(u"\n"_qs).toStdString();
    EXPECT_EQ(seen, expected);

    // A calendar application adds an event: the next read has it, though the period was read before.
    const char* added = "BEGIN:VEVENT\r\nUID:added@veskara.test\r\nDTSTAMP:20240101T000000Z\r\nSUMMARY:Nachtrag\r\n"
                        "DTSTART:20240320T150000Z\r\nDTEND:20240320T153000Z\r\nEND:VEVENT\r\n";
    const testsupport::ProcessResult add = testsupport::run(
        testsupport::python(),
        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/app/calendar/eds_add_event.py"), u"team"_qs, QString::fromLatin1(added)});
    ASSERT_EQ(add.exitCode, 0) << add.err.toStdString();
    std::optional<QList<CalendarEvent>> again;
    desktop.events(from, to, [&](QList<CalendarEvent> events) { again = std::move(events); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return again.has_value(); }, 30000));
    QStringList withAdded = expected;
    withAdded.append(u"2024-03-20T15:00:00Z – 2024-03-20T15:30:00Z Nachtrag |  | "_qs);
    withAdded.sort();
    QStringList read = described(*again);
    read.sort();
    EXPECT_EQ(read, withAdded);

    theUsersOwnAnswerAndAddressCount(desktop);
}

TEST(DesktopCalendars, NoRegistryMeansNoEvents) {
    // The test binary's bus address points nowhere until a private bus starts.
    if (!qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").startsWith(u"unix:path=/nonexistent"_qs))
        GTEST_SKIP() << "a session bus is already set up";
    support::ManualClock clock;
    DesktopCalendars desktop(clock, std::chrono::seconds(5));
    std::optional<QList<CalendarEvent>> read;
    desktop.events(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc().addDays(1),
                   [&](QList<CalendarEvent> events) { read = std::move(events); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return read.has_value(); }, 20000));
    EXPECT_TRUE(read->isEmpty());
}

// Without Evolution's module (an installed program whose module went missing) the desktop's
// calendars are not reachable and a lookup answers with no events, once, without a crash.
TEST(DesktopCalendars, WithoutItsModuleALookupAnswersWithNoEvents) {
    if (!testsupport::withoutModules()) {
        testsupport::runWithoutModules("DesktopCalendars.WithoutItsModuleALookupAnswersWithNoEvents", {});
        return;
    }
    ASSERT_EQ(support::ProgramModule::open("veskara-desktop-calendars", "veskara_evolution_calendars").entry, nullptr);
    support::ManualClock clock;
    DesktopCalendars desktop(clock, std::chrono::seconds(5));
    int answers = 0;
    std::optional<QList<CalendarEvent>> read;
    desktop.events(QDateTime::currentDateTimeUtc(), QDateTime::currentDateTimeUtc().addDays(1),
                   [&](QList<CalendarEvent> events) {
                       ++answers;
                       read = std::move(events);
                   });
    std::optional<bool> reachable;
    desktop.probe([&](bool found) { reachable = found; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return read.has_value() && reachable.has_value(); }, 20000));
    EXPECT_TRUE(read->isEmpty());
    EXPECT_EQ(reachable, false);
    clock.advance(std::chrono::seconds(10)); // the time-out finds the lookup answered
    testsupport::processEventsUntil([] { return false; }, 50);
    EXPECT_EQ(answers, 1);
}

} // namespace
