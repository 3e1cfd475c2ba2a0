#include "App/Sources/LivePage/DetectionPrompt.h"
#include "App/Sources/LivePage/IndicatorBoard.h"
#include "App/Sources/Shell/X11Connection.h"
#include "KeltoUI/Design/Tokens.h"
#include "WatcherFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <cmath>
#include <QThread>

using namespace watchertest;
using Phase = app::RecorderController::PhaseKind;

namespace {

// Runs only on a real X server (the script beside starts Xvfb and openbox); elsewhere skipped.
class PromptOnX11 : public WatcherTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != u"xcb") GTEST_SKIP() << "needs an X server";
    }
    // Runs events for a while in real time: the window manager maps and places windows.
    static void settleFor(int ms) {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(10);
        }
    }
    // For the screenshots: a grey desktop with a stand-in of the capsule at `capsule` (screen
    // coordinates, y down) drawn on the root window by ImageMagick, outside this process, so the
    // pill's own background and its place show.
    static void backdrop(const QRect& screen, const QRectF& capsule) {
        const QString folder = qEnvironmentVariable("VESKARA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        const QString picture = folder + u"/desk.png"_qs;
        QStringList arguments{u"-size"_qs, QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height()),
                              u"xc:#9a9da3"_qs};
        if (!capsule.isEmpty())
            arguments += {u"-fill"_qs, u"#1d1d1f"_qs, u"-draw"_qs,
                          QStringLiteral("roundrectangle %1,%2 %3,%4 20,20")
                              .arg(int(capsule.left()))
                              .arg(int(capsule.top()))
                              .arg(int(capsule.right()))
                              .arg(int(capsule.bottom()))};
        testsupport::run(u"convert"_qs, arguments + QStringList{picture});
        // It sets the root window's picture and then reports failure, having no window of its own.
        QProcess::execute(u"display"_qs, {u"-window"_qs, u"root"_qs, picture});
        QFile::remove(picture);
        settleFor(300);
    }

    static void screenshot(const QString& name) {
        const QString folder = qEnvironmentVariable("VESKARA_SCREENSHOTS");
        if (folder.isEmpty()) return;
        QDir().mkpath(folder);
        // Light, then dark, then light again for the rest of the test.
        for (const auto& [appearance, suffix] : {std::pair{keltoui::Appearance::light, u"-light"_qs},
                                                 std::pair{keltoui::Appearance::dark, u"-dark"_qs}}) {
            keltoui::Tokens::shared().apply(appearance);
            settleFor(300);
            testsupport::run(u"import"_qs, {u"-window"_qs, u"root"_qs, folder + u'/' + name + suffix + u".png"_qs});
        }
        keltoui::Tokens::shared().apply(keltoui::Appearance::light);
        settleFor(300);
    }
};

} // namespace

// Ask mode on a real display: the prompt comes up for the detected meeting, above the capsule's
// place, and a real click on "Aufnehmen" (xdotool) starts the recording.
TEST_F(PromptOnX11, RecordClickStartsTheRecording) {
    std::unique_ptr<livepage::DetectionPrompt> prompt;
    watcher().setPrompt([&](const std::optional<MeetingApp>& detected) {
        if (!prompt && !detected) return;
        if (!prompt) prompt = std::make_unique<livepage::DetectionPrompt>(watcher());
        prompt->update(detected);
    });
    records({u"Zoom"_qs});
    pass(8);
    ASSERT_EQ(watcher().hintName(), u"Zoom"_qs);
    ASSERT_TRUE(prompt && prompt->panel());
    settleFor(800);
    QQuickView& panel = *prompt->panel();
    EXPECT_TRUE(panel.isVisible());
    // Top centre of the screen, 10 px down (no capsule).
    const QRect screen = panel.screen()->availableGeometry();
    // Where the X server has it: Qt's own idea of the position can lag behind the window manager.
    const auto at = [&] {
        xcb_connection_t* connection = app::x11Connection();
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_translate_coordinates_reply_t* reply = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, xcb_window_t(panel.winId()), root, 0, 0), nullptr);
        const QPoint point = reply ? QPoint(reply->dst_x, reply->dst_y) : QPoint(-1, -1);
        free(reply);
        return point;
    };
    // The window manager maps and moves it in its own time, which on a busy machine takes seconds.
    const auto settledY = [&](double y) {
        QElapsedTimer moving;
        moving.start();
        while (std::abs(at().y() - y) > 1.5 && moving.elapsed() < 20000) settleFor(50);
        return at().y();
    };
    EXPECT_NEAR(settledY(screen.top() + 10), screen.top() + 10, 1.5);
    EXPECT_NEAR(at().x(), screen.center().x() - panel.width() / 2.0, 1.5);
    backdrop(screen, {});
    screenshot(u"prompt-top"_qs);

    // The capsule in the upper half: the prompt moves 8 px below it.
    const QRectF capsule(screen.center().x() - 100, screen.height() - 10 - 40, 200, 40); // y up
    livepage::OverlayFrameNotice::shared().post(capsule);
    EXPECT_NEAR(settledY(10 + 40 + 8), 10 + 40 + 8, 1.5);
    backdrop(screen, QRectF(capsule.x(), screen.height() - capsule.y() - capsule.height(), 200, 40));
    screenshot(u"prompt-below-capsule"_qs);
    // The capsule at the bottom: back to the top.
    livepage::OverlayFrameNotice::shared().post(QRectF(screen.center().x() - 100, 10, 200, 40));
    EXPECT_NEAR(settledY(screen.top() + 10), screen.top() + 10, 1.5);
    backdrop(screen, QRectF(screen.center().x() - 100, screen.height() - 10 - 40, 200, 40));
    screenshot(u"prompt-capsule-at-bottom"_qs);

    QQuickItem* button = panel.rootObject()->findChild<QQuickItem*>(u"recordButton"_qs);
    ASSERT_TRUE(button);
    const QPointF inWindow = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    const QPoint target = at() + inWindow.toPoint();
    testsupport::run(u"xdotool"_qs, {u"mousemove"_qs, QString::number(target.x()), QString::number(target.y()),
                                     u"click"_qs, u"1"_qs});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return recorder().phaseKind() != Phase::idle; }, 60000));
    ASSERT_TRUE(waitForPhase(Phase::recording));
    EXPECT_TRUE(watcher().hintName().isEmpty());
    EXPECT_EQ(db().diagnostics(*recorder().currentMeetingID())->startSource,
              storage::MeetingDiagnostics::StartSource::hint);
    settleFor(400);
    EXPECT_FALSE(prompt->panel()); // hidden at once, faded out
    livepage::OverlayFrameNotice::shared().post(std::nullopt);
}
