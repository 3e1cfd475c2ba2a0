#include "App/Sources/LivePage/BriefingRowState.h"
#include "App/Sources/LivePage/LiveTexts.h"
#include "LiveFixture.h"
#include "Storage/Database/AppDatabase.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace livepage;

namespace {

class BriefingRow : public livetest::LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        LiveContext::shared().upcoming = [this](int window, const QDateTime& now,
                                                std::function<void(std::optional<UpcomingEvent>)> done) {
            ++lookups;
            lastWindow = window;
            if (!event || event->start < now.addSecs(-600) || event->start > now.addSecs(window))
                return done(std::nullopt);
            done(event);
        };
    }
    // A contact, a meeting with them and an open task from it.
    void knownPerson() {
        storage::Contact ada;
        ada.id = QUuid::createUuid();
        ada.name = "Ada Lovelace";
        ada.email = "ada@example.org";
        ada.createdAt = clock.now();
        db().save(ada);
        const QUuid past = storedMeeting(clock.now().addDays(-2), 600, "Planung");
        db().addParticipant(ada.id, past);
    }

    std::optional<UpcomingEvent> event;
    int lookups = 0;
    int lastWindow = 0;
};

TEST_F(BriefingRow, RefreshesAtOnceAndEveryTwoMinutesAndShowsOnlyABriefWithContent) {
    livepage::BriefingRowState row;
    event = UpcomingEvent{"Sprint", clock.now().addSecs(300), {{"Ada Lovelace", "ada@example.org"}}};
    clock.advance(0ms);
    EXPECT_EQ(lookups, 1);
    EXPECT_EQ(lastWindow, 1800);
    EXPECT_FALSE(row.shown()) << "nobody known: no brief";

    knownPerson();
    clock.advance(119s);
    EXPECT_EQ(lookups, 1);
    clock.advance(1s);
    EXPECT_EQ(lookups, 2);
    ASSERT_TRUE(row.briefing());
    EXPECT_TRUE(row.shown());
    EXPECT_EQ(row.title(), "Sprint");
    EXPECT_EQ(row.people(), QStringList{"Ada Lovelace"});

    // Hidden for this event at this start; the same event at another start is another card.
    row.close();
    EXPECT_FALSE(row.shown());
    event->start = event->start.addSecs(60);
    clock.advance(120s);
    EXPECT_TRUE(row.shown());
}

TEST_F(BriefingRow, ARecordingHidesItAtOnceAndARefreshDuringItClearsIt) {
    knownPerson();
    event = UpcomingEvent{"", clock.now().addSecs(600), {{"Ada Lovelace", "ada@example.org"}}};
    livepage::BriefingRowState row;
    clock.advance(0ms);
    ASSERT_TRUE(row.shown());
    EXPECT_EQ(row.title(), "Termin") << "an empty title";
    startRecording();
    EXPECT_FALSE(row.shown());
    stopRecording();
    EXPECT_TRUE(row.shown()) << "no refresh ran meanwhile";
    startRecording();
    clock.advance(120s);
    stopRecording();
    EXPECT_FALSE(row.shown()) << "the refresh during the recording cleared it";
    clock.advance(120s);
    EXPECT_TRUE(row.shown());
}

TEST(BriefingHideKey, TitleAndStartAsTheShortestDecimalWithAFraction) {
    EXPECT_EQ(
        livepage::texts::briefingHideKey("Sprint", QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC)),
        "Sprint|1700000000.0");
    EXPECT_EQ(
        livepage::texts::briefingHideKey("", QDateTime::fromMSecsSinceEpoch(1'700'000'000'250, Qt::UTC)),
        "|1700000000.25");
}

} // namespace
