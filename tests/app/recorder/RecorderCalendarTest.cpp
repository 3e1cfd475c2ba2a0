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

// Notes saved after the calendar answered must not empty the stored title: neither the calendar's
// title when nothing was typed, nor a typed title that was saved and then emptied in the draft.
struct StoredTitleCase {
    const char* name;
    const char* typedTitle; // typed and saved before the calendar answers, then emptied
    const char* expected;
};

void PrintTo(const StoredTitleCase& c, std::ostream* out) {
    *out << c.name;
}

class RecorderStoredTitleTest : public RecorderTest, public ::testing::WithParamInterface<StoredTitleCase> {};

TEST_P(RecorderStoredTitleTest, SavingNotesKeepsTheStoredTitle) {
    const StoredTitleCase& c = GetParam();
    storeKey("soniox", "key-1");
    LateCalendar calendar(clock, keychain, defaults);
    recorder().calendar = calendar.lookup.get();
    startRecording();
    ASSERT_TRUE(calendar.pending);
    if (*c.typedTitle) {
        recorder().setMeetingTitle(QString::fromUtf8(c.typedTitle));
        clock.advance(5s);
    }
    calendar.pending({runningEvent(clock.now())});
    settle();
    recorder().setMeetingTitle({});
    recorder().setMeetingNotes(QStringLiteral("Erste Notiz"));
    clock.advance(5s); // the notes are saved
    settle();
    const QUuid id = capture().manifest.id;
    EXPECT_EQ(db().meetingDocument(id)->meeting.notes, "Erste Notiz");
    EXPECT_EQ(db().meetingDocument(id)->meeting.title, QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Titles, RecorderStoredTitleTest,
                         ::testing::Values(StoredTitleCase{"calendar", "", "Kundentermin"},
                                           StoredTitleCase{"typed", "Mein Titel", "Mein Titel"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
