#include "App/Sources/Calendar/MeetingWindows.h"

#include "TestSupport.h"

#include <QFile>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace {

// A private X server with openbox, and the stand-in browser run as "chrome".
class WindowTitles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "openbox"}) {
            if (QStandardPaths::findExecutable(QString::fromUtf8(tool)).isEmpty())
                GTEST_SKIP() << tool << " is not installed";
        }
        // The server picks a free display and names it on its output.
        xvfb.start(u"Xvfb"_qs, {u"-displayfd"_qs, u"1"_qs, u"-screen"_qs, u"0"_qs, u"800x600x24"_qs, u"-nolisten"_qs,
                                u"tcp"_qs});
        ASSERT_TRUE(xvfb.waitForStarted());
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return xvfb.canReadLine(); }, 20000));
        display = u":"_qs + QString::fromUtf8(xvfb.readLine()).trimmed();
        previousDisplay = qgetenv("DISPLAY");
        previousSession = qgetenv("XDG_SESSION_TYPE");
        qputenv("DISPLAY", display.toUtf8());
        qputenv("XDG_SESSION_TYPE", "x11");
        // Clients get through once it answers.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] {
                QProcess probe;
                probe.setStandardOutputFile(QProcess::nullDevice());
                probe.setStandardErrorFile(QProcess::nullDevice());
                probe.start(u"xdpyinfo"_qs, {u"-display"_qs, display});
                return probe.waitForFinished(5000) && probe.exitCode() == 0;
            },
            20000));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_qs, display);
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        windowManager.setProcessEnvironment(environment);
        windowManager.start(u"openbox"_qs, {});
        ASSERT_TRUE(windowManager.waitForStarted());
        const QString browser = dir.file(u"chrome"_qs);
        ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_BROWSER), browser));
        QFile::setPermissions(browser, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        tab.setProcessEnvironment(environment);
        tab.start(browser, {u"Meet \u2013 abc-defg-hij - Google Chrome"_qs});
        ASSERT_TRUE(tab.waitForStarted());
    }
    void TearDown() override {
        for (QProcess* process : {&tab, &windowManager, &xvfb}) {
            process->kill();
            process->waitForFinished(3000);
        }
        qputenv("DISPLAY", previousDisplay);
        qputenv("XDG_SESSION_TYPE", previousSession);
    }

    testsupport::TempDir dir;
    QString display;
    QByteArray previousDisplay;
    QByteArray previousSession;
    QProcess xvfb;
    QProcess windowManager;
    QProcess tab;
};

TEST_F(WindowTitles, ABrowserTabWithAMeetCodeGivesTheHint) {
    std::optional<calendarsources::CallHint> hint;
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            hint = calendarsources::MeetingWindowTitle::hint(app::MeetingWindows::titles());
            return hint.has_value();
        },
        20000));
    EXPECT_EQ(hint, (calendarsources::CallHint{calendarsources::CallProvider::meet, std::nullopt, u"abc-defg-hij"_qs}));
    const QList<calendarsources::MeetingWindow> windows = app::MeetingWindows::titles();
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].bundleID, u"com.google.Chrome"_qs);

    // The same session reported as Wayland reads nothing.
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(app::MeetingWindows::titles().isEmpty());
}

} // namespace
