// "Fortsetzen" on the page of a stored meeting, against the recorder: offered only while it is
// idle, and continuing the page's own meeting even though the hand-over to the live page removes
// the page that asked.
#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/MeetingPage/MeetingPage.h"
#include "App/Sources/MeetingPage/MeetingPageServices.h"
#include "RecorderFixture.h"

namespace recordertest {
namespace {

using Phase = RecorderController::PhaseKind;
using namespace std::chrono_literals;

class RecorderContinueTest : public RecorderTest {
protected:
    RecorderContinueTest() {
        MeetingPageServices::install({database, mirror.get(), &clock});
        LibraryServices::shared().setRecorder(&recorder());
    }
    ~RecorderContinueTest() override {
        LibraryServices::shared().setRecorder(nullptr);
        MeetingPageServices::install({});
    }
};

TEST_F(RecorderContinueTest, OfferedOnlyWhileIdleAndContinuesThePagesMeeting) {
    const QUuid weekly = storedMeeting(clock.now().addSecs(-900), 300, "Weekly");
    auto* page = new MeetingPage;
    page->setMeetingId(weekly.toString());
    EXPECT_TRUE(page->canContinue());

    // Every phase the recorder passes through, with what the page offers then.
    std::vector<std::pair<Phase, bool>> seen;
    QObject::connect(page, &MeetingPage::canContinueChanged, page,
                     [&] { seen.emplace_back(recorder().phaseKind(), page->canContinue()); });
    startRecording();
    clock.advance(20s);
    stopRecording();
    std::set<Phase> phases;
    for (const auto& [phase, offered] : seen) {
        phases.insert(phase);
        EXPECT_EQ(offered, phase == Phase::idle) << int(phase);
    }
    EXPECT_EQ(phases, (std::set<Phase>{Phase::starting, Phase::recording, Phase::finishing, Phase::idle}));
    recorder().closeResumeWindow(false);
    const qsizetype meetings = db().meetingList().size();

    // The main window takes the page away as soon as it asks for the live page.
    bool handedOver = false;
    QObject::connect(page, &MeetingPage::showLivePage, page, [&] {
        handedOver = true;
        page->deleteLater();
    });
    const QPointer<MeetingPage> asked(page);
    page->continueRecording();
    EXPECT_TRUE(handedOver);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(asked) << "the page is gone before the recorder acts";
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_EQ(recorder().currentMeetingID(), weekly);
    EXPECT_EQ(capture().manifest.partOf, weekly);
    EXPECT_EQ(recorder().meetingTitle(), "Weekly");
    EXPECT_EQ(db().meetingList().size(), meetings) << "no new meeting";
    clock.advance(5s);
    stopRecording();
    EXPECT_EQ(db().meeting(weekly)->status, storage::Meeting::Status::finished);
    EXPECT_EQ(db().meetingList().size(), meetings);
}

} // namespace
} // namespace recordertest
