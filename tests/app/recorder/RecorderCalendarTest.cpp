#include "App/Sources/Calendar/CalendarLookup.h"
#include "RecorderFixture.h"

using namespace recordertest;
using namespace std::chrono_literals;

namespace {

// A lookup whose desktop calendar answers only when the test says so.
class LateCalendar {
public:
    explicit LateCalendar(support::Clock& clock, std::shared_ptr<storage::Keychain> keychain,
                          std::shared_ptr<QSettings> defaults) {
        app::CalendarLookup::Services services;
        services.defaults = std::move(defaults);
        services.links = std::make_unique<app::CalendarLinks>(
            storage::KeychainStore(QStringLiteral("app.kelto.veskara"), std::move(keychain)),
            [](const zenthaccess::HttpRequest&, zenthaccess::TransportCallback) {}, clock);
        services.desktopEvents = [this](const QDateTime&, const QDateTime&, app::CalendarLookup::EventsDone done) {
            pending = std::move(done);
        };
        services.windows = [] { return QList<calendarsources::MeetingWindow>{}; };
        services.windowsReadable = [] { return false; };
        lookup = std::make_unique<app::CalendarLookup>(std::move(services));
        lookup->enable();
    }

    std::unique_ptr<app::CalendarLookup> lookup;
    app::CalendarLookup::EventsDone pending;
};

calendarsources::CalendarEvent runningEvent(const QDateTime& now) {
    return {QStringLiteral("Kundentermin"), now.addSecs(-120), now.addSecs(3600), false, false,
            {{QStringLiteral("Ana Lima"), QStringLiteral("ana@example.org")}}, std::nullopt};
}

TEST_F(RecorderTest, CalendarEventTitlesTheMeetingAndStoresItsInvitees) {
    storeKey("soniox", "key-1");
    LateCalendar calendar(clock, keychain, defaults);
    recorder().calendar = calendar.lookup.get();
    startRecording();
    ASSERT_TRUE(calendar.pending);
    calendar.pending({runningEvent(clock.now())});
    settle();
    const QUuid id = capture().manifest.id;
    EXPECT_EQ(db().meetingDocument(id)->meeting.title, "Kundentermin");
    ASSERT_EQ(db().invitees(id).size(), 1);
    EXPECT_EQ(db().invitees(id)[0].name, "Ana Lima");
}

TEST_F(RecorderTest, ATitleTypedWhileTheCalendarIsAskedStays) {
    storeKey("soniox", "key-1");
    LateCalendar calendar(clock, keychain, defaults);
    recorder().calendar = calendar.lookup.get();
    startRecording();
    ASSERT_TRUE(calendar.pending);
    recorder().setMeetingTitle("Mein Titel");
    clock.advance(5s); // the typed title is saved
    calendar.pending({runningEvent(clock.now())});
    settle();
    const QUuid id = capture().manifest.id;
    EXPECT_EQ(db().meetingDocument(id)->meeting.title, "Mein Titel");
    EXPECT_EQ(db().invitees(id).size(), 1); // the invitees are still taken
}

} // namespace
