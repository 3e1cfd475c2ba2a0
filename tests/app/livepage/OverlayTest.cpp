#include "App/Sources/LivePage/CapsuleStates.h"
#include "App/Sources/LivePage/OverlaySettingsState.h"
#include "App/Sources/LivePage/RecordingOverlay.h"
#include "LiveFixture.h"

#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using namespace livepage;

namespace {

// The overlay over the recorder's fixture, on one 1920×1080 display with a 27-point top panel, in
// the offscreen platform; the application's activity is the test's to say.
class Overlay : public livetest::LiveTest {
protected:
    void SetUp() override {
        LiveTest::SetUp();
        make(false);
        frames = std::make_unique<QSignalSpy>(&OverlayFrameNotice::shared(),
                                              &OverlayFrameNotice::veskaraOverlayFrameChanged);
    }
    // The overlay on the test's display, or on the platform's own screens.
    void make(bool desktop) {
        overlay.reset();
        RecordingOverlay::Environment environment;
        if (!desktop)
            environment.displays = [] {
                return QList<DisplayInfo>{
                    {"HDMI-1", QRectF(0, 0, 1920, 1080), QRectF(0, 0, 1920, 1053), false}};
            };
        environment.pointer = [] { return QPointF(); };
        environment.settings = LiveContext::shared().settings;
        environment.applicationActive = [this] { return active; };
        overlay = std::make_unique<RecordingOverlay>(
            recorder(), pilot, library, board, [] {}, environment);
    }
    void TearDown() override {
        overlay.reset();
        LiveTest::TearDown();
    }
    bool shown() const { return overlay->panel() && overlay->panel()->isVisible(); }
    // The expected frame (y up) for the panel's current size at the top centre.
    QRectF topCenter() const {
        const QSize size = overlay->panel()->size();
        return QRectF((1920 - size.width()) / 2.0, 1053 - 10 - size.height(), size.width(), size.height());
    }

    bool active = false;
    LocalIndicatorBoard board;
    std::unique_ptr<RecordingOverlay> overlay;
    std::unique_ptr<QSignalSpy> frames;
};

TEST_F(Overlay, ShowsWhileRecordingAtTheTopCentreAndWithdrawsItsFrameOnce) {
    EXPECT_FALSE(shown());
    startRecording();
    ASSERT_TRUE(shown());
    const QQuickView& panel = *overlay->panel();
    EXPECT_TRUE(panel.flags().testFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint));
    EXPECT_EQ(panel.height(), 34) << "the recording face is 34 points high";
    EXPECT_EQ(overlay->published(), topCenter());
    EXPECT_EQ(board.published, topCenter());
    EXPECT_EQ(OverlayFrameNotice::frame(), topCenter());
    // Desktop coordinates: 10 points below the visible frame's top edge (27 + 10).
    EXPECT_EQ(panel.position(), QPoint(int(topCenter().x()), 37));
    const int posts = int(frames->count());
    EXPECT_EQ(posts, 1);
    settle(); // the board tells its observers, the overlay among them: same frame, nothing posted
    EXPECT_EQ(frames->count(), posts);

    stopRecording();
    recorder().closeResumeWindow(false);
    settle();
    EXPECT_FALSE(shown());
    EXPECT_EQ(board.published, std::nullopt);
    EXPECT_EQ(OverlayFrameNotice::frame(), std::nullopt);
    EXPECT_EQ(frames->count(), posts + 1) << "hiding twice withdraws once";
}

TEST_F(Overlay, TheSettingSwitchesItOffAndRefreshShowsItAgain) {
    appSettings()->setValue("overlayEnabled", false);
    startRecording();
    EXPECT_FALSE(shown());
    appSettings()->setValue("overlayEnabled", true);
    overlay->refresh();
    EXPECT_TRUE(shown());
    appSettings()->setValue("overlayPosition", "bottomRight");
    overlay->refresh();
    EXPECT_EQ(overlay->published()->topLeft(), QPointF(1920 - 10 - overlay->panel()->width(), 10));
    EXPECT_EQ(appSettings()->value("overlayPosition").toString(), "bottomRight")
        << "the overlay's own moves change no setting";
}

TEST_F(Overlay, HiddenWhileTheRecordedMeetingsLivePageIsInFront) {
    QWindow main;
    main.setObjectName("main-window");
    main.resize(800, 600);
    main.show();
    active = true;
    startRecording();
    settle();
    EXPECT_FALSE(shown()) << "the live page shows the recording already";
    library.setSelection({LibraryLink::Page::tasks, {}});
    EXPECT_TRUE(shown());
    library.setSelection({LibraryLink::Page::meeting, *recorder().currentMeetingID()});
    EXPECT_FALSE(shown());
    main.showMinimized();
    settle();
    EXPECT_TRUE(shown());
}

TEST_F(Overlay, AfterAStopTheResumeFaceShowsOnlyWhileTheApplicationIsInactive) {
    startRecording();
    clock.advance(11s); // shorter recordings are not kept
    stopRecording();
    ASSERT_TRUE(recorder().resumeWindow());
    settle();
    ASSERT_TRUE(shown());
    EXPECT_TRUE(overlay->showsResume());
    auto* state = overlay->panel()->rootObject()->findChild<OverlayCapsuleState*>();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->face(), "resume");
    active = true;
    overlay->refresh();
    EXPECT_FALSE(shown());
}

TEST_F(Overlay, ASwitchOfferGrowsThePanelAndKeepsItsPosition) {
    startRecording();
    ASSERT_TRUE(shown());
    const QSize before = overlay->panel()->size();
    pilot.setSwitchOffer("Zoom");
    settle();
    const QSize after = overlay->panel()->size();
    EXPECT_GT(after.height(), before.height());
    EXPECT_GT(after.width(), before.width());
    EXPECT_EQ(overlay->published(), topCenter()) << "placed for the new size";
    pilot.declineSwitch();
    settle();
    EXPECT_EQ(overlay->panel()->size(), before);
}

TEST_F(Overlay, ClearOfAnotherProcesssIndicator) {
    // The sibling's indicator just above where the panel would go.
    board.others = {QRectF(860, 1053 - 10 + 2, 200, 20)};
    startRecording();
    ASSERT_TRUE(shown());
    const QRectF frame = *overlay->published();
    EXPECT_EQ(frame.bottom(), board.others[0].top() - 8) << "8 points below it (upper half)";
}

} // namespace

namespace {

// A drag the user started keeps the dropped place: position "custom", the display it is on now and
// fractions that put the panel back at the same place; the overlay's own moves store nothing.
TEST_F(Overlay, ADraggedPanelStaysWhereItWasDropped) {
    make(true);
    startRecording();
    ASSERT_TRUE(shown());
    QQuickView& panel = *overlay->panel();
    settle(); // the board's answer to the first publication places the panel once more
    overlay->userMoveStarted();
    panel.setPosition(QPoint(100, 200));
    settle();
    ASSERT_EQ(panel.position(), QPoint(100, 200));
    const OverlaySettings stored = OverlaySettings::read(*appSettings());
    EXPECT_EQ(stored.position, OverlayPosition::custom);
    EXPECT_EQ(stored.screen.storage(), "name:" + panel.screen()->name());
    const QRect desktop = panel.screen()->availableGeometry();
    const QRectF visible = flipY(desktop, desktop.bottom() + 1);
    const QPointF origin =
        proposedOrigin(OverlayPosition::custom, visible, panel.size(), stored.customOrigin);
    EXPECT_EQ(flipY(QRectF(origin, panel.size()), desktop.bottom() + 1).topLeft(), QPointF(100, 200));
    EXPECT_EQ(overlay->published()->topLeft(), origin) << "the dropped frame is announced";
}

// The design pane open during a drag lists "Eigene Position" at once and shows it chosen.
TEST_F(Overlay, TheDesignPaneSeesADropAtOnce) {
    make(true);
    startRecording();
    ASSERT_TRUE(shown());
    QQuickView& panel = *overlay->panel();
    settle();
    OverlaySettingsState pane;
    EXPECT_EQ(pane.positions().size(), 6);
    QSignalSpy changed(&pane, &OverlaySettingsState::changed);
    overlay->userMoveStarted();
    panel.setPosition(QPoint(120, 220));
    settle();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(pane.position(), "custom");
    EXPECT_EQ(pane.positions().size(), 7);
}

} // namespace
