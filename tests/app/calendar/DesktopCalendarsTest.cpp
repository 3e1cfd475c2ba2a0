#include "App/Sources/Calendar/DesktopCalendars.h"

#include "CalendarSources/ICSCalendar.h"
#include "SessionServices.h"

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

// Evolution Data Server's registry and calendar factory on the test's private bus, over a home
// folder of the test's own with one local calendar.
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
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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
    }

    static bool waitForName(const QString& name) {
        return testsupport::processEventsUntil(
            [&] { return QDBusConnection::sessionBus().interface()->isServiceRegistered(name).value(); }, 20000);
    }

    testsupport::TempDir dir;
    QProcess registry;
    QProcess factory;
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

TEST_F(DesktopCalendarsTest, ASeriesReadsAsTheFeedReaderReadsIt) {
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
    std::optional<QList<CalendarEvent>> read;
    desktop.events(from, to, [&](QList<CalendarEvent> events) { read = std::move(events); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return read.has_value(); }, 30000));
    const QStringList expected = described(calendarsources::ICSCalendar::events(QString::fromUtf8(seriesText), from, to, {}));
    ASSERT_EQ(expected.size(), 5); // six weeks, one excluded, one moved
    EXPECT_EQ(described(*read), expected);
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

} // namespace
