#include "App/Sources/Calendar/CalendarLookup.h"
#include "WatcherFixture.h"

using namespace watchertest;
using Phase = app::RecorderController::PhaseKind;

namespace {

// A recording of a Teams call, with the call's window title and the calendar as the test says.
class NewCallTest : public WatcherTest {
protected:
    void SetUp() override {
        defaults->setValue("calendarEnabled", true);
        defaults->setValue("calendarWindowTitles", true);
        defaults->setValue("meetingDetection", "automatic");
        app::CalendarLookup::Services services;
        services.defaults = defaults;
        services.windows = [this] {
            return QList<calendarsources::MeetingWindow>{{windowTitle, u"com.microsoft.teams2"_qs}};
        };
        services.windowsReadable = [] { return true; };
        services.desktopEvents = [this](const QDateTime&, const QDateTime&, app::CalendarLookup::EventsDone done) {
            ++calendarAsks;
            done(events);
        };
        calendar = std::make_unique<app::CalendarLookup>(std::move(services));
        recorder().calendar = calendar.get();
        watcher();
        records({u"Microsoft Teams"_qs});
        pass(8);
        ASSERT_TRUE(waitForPhase(Phase::recording));
        ASSERT_EQ(watcher().pilot().recordingFor(), watchedApp(u"Microsoft Teams"_qs));
    }
    // Polls for `seconds`, counting the switch offers that come up; each is declined at once.
    int offersDuring(int seconds) {
        int offers = 0;
        for (int t = 0; t < seconds; t += 2) {
            pass(2);
            if (!watcher().switchOfferName().isEmpty()) {
                EXPECT_EQ(watcher().switchOfferName(), u"Microsoft Teams"_qs);
                ++offers;
                watcher().declineSwitch();
            }
        }
        return offers;
    }

    QString windowTitle = u"Weekly Sync | Microsoft Teams"_qs;
    QList<app::CalendarEvent> events;
    int calendarAsks = 0;
    std::unique_ptr<app::CalendarLookup> calendar;
};

} // namespace

TEST_F(NewCallTest, ATitleThatChangesAndStaysGivesOneOffer) {
    EXPECT_EQ(offersDuring(60), 0);
    // Read once: not yet; read unchanged at the next check, 30 s later: one offer.
    windowTitle = u"Kunden-Call | Microsoft Teams"_qs;
    EXPECT_EQ(offersDuring(58), 0);
    EXPECT_EQ(offersDuring(4), 1);
    // It is the call's title now: nothing more.
    EXPECT_EQ(offersDuring(120), 0);
    // A title seen at one check only, then the old one again: no offer.
    windowTitle = u"Roadmap | Microsoft Teams"_qs;
    EXPECT_EQ(offersDuring(30), 0);
    windowTitle = u"Kunden-Call | Microsoft Teams"_qs;
    EXPECT_EQ(offersDuring(90), 0);
    EXPECT_EQ(recorder().phaseKind(), Phase::recording);
}

TEST_F(NewCallTest, ACalendarEventThatBeganDuringTheRecordingGivesOneOffer) {
    const QDateTime start = recorder().startedAt();
    app::CalendarEvent later;
    later.title = u"Planung"_qs;
    later.start = start.addSecs(300);
    later.end = later.start.addSecs(3600);
    later.invitees = {{u"Ada"_qs, u"ada@example.org"_qs}};
    events = {later};
    // Before the event begins the calendar is asked but has nothing new to say.
    EXPECT_EQ(offersDuring(290), 0);
    EXPECT_GT(calendarAsks, 0);
    EXPECT_EQ(offersDuring(60), 1);
    EXPECT_EQ(offersDuring(300), 0);
}
