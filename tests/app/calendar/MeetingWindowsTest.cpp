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
        xvfb.start(u"Xvfb"_qs, {u"-displayfd"_qs, u"1"_qs, u"-noreset"_qs, u"-screen"_qs, u"0"_qs, u"800x600x24"_qs, u"-nolisten"_qs,
                                u"tcp"_qs});
        ASSERT_TRUE(xvfb.waitForStarted());
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return xvfb.canReadLine(); }, 20000));
        display = u":"_qs + QString::fromUtf8(xvfb.readLine()).trimmed();
        previousDisplay = qgetenv("DISPLAY");
        previousSession = qgetenv("XDG_SESSION_TYPE");
        qputenv("DISPLAY", display.toUtf8());
        qputenv("XDG_SESSION_TYPE", "x11");
        // Clients get through once it answers. Without -noreset the server resets when the probe
        // leaves, and a client connecting just then is turned away.
        ASSERT_TRUE(testsupport::processEventsUntil([&] { return probe(u"xdpyinfo"_qs, {}).has_value(); }, 20000));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"DISPLAY"_qs, display);
        environment.insert(u"QT_QPA_PLATFORM"_qs, u"xcb"_qs);
        const QString browser = dir.file(u"chrome"_qs);
        ASSERT_TRUE(QFile::copy(QStringLiteral(FAKE_BROWSER), browser));
        QFile::setPermissions(browser, QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner);
        tab.setProcessEnvironment(environment);
        tab.start(browser, {title});
        ASSERT_TRUE(tab.waitForStarted());
        // openbox takes up the windows already shown when it starts; a window mapped while it is
        // still starting up can stay unmanaged and never reach the client list.
        ASSERT_TRUE(testsupport::processEventsUntil(
            [&] {
                const std::optional<QByteArray> info = probe(u"xwininfo"_qs, {u"-name"_qs, title});
                return info && info->contains("IsViewable");
            },
            20000))
            << "the tab's output: " << tab.readAllStandardError().toStdString();
        windowManager.setProcessEnvironment(environment);
        windowManager.start(u"openbox"_qs, {u"--sm-disable"_qs});
        ASSERT_TRUE(windowManager.waitForStarted());
    }

    // A client's output when it ran to success against the private display.
    std::optional<QByteArray> probe(const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setStandardErrorFile(QProcess::nullDevice());
        process.start(program, QStringList{u"-display"_qs, display} + arguments);
        if (!process.waitForFinished(5000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            return std::nullopt;
        return process.readAllStandardOutput();
    }
    void TearDown() override {
        for (QProcess* process : {&tab, &windowManager, &xvfb}) {
            process->kill();
            process->waitForFinished(3000);
        }
        qputenv("DISPLAY", previousDisplay);
        qputenv("XDG_SESSION_TYPE", previousSession);
    }

    const QString title = u"Meet \u2013 abc-defg-hij - Google Chrome"_qs;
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

    // A window that names itself only by the legacy WM_NAME of type STRING, which is Latin-1.
    const std::optional<QByteArray> info = probe(u"xwininfo"_qs, {u"-name"_qs, title});
    ASSERT_TRUE(info);
    const QByteArray id = info->mid(info->indexOf("0x")).split(' ').value(0);
    ASSERT_TRUE(probe(u"xprop"_qs, {u"-id"_qs, QString::fromLatin1(id), u"-remove"_qs, u"_NET_WM_NAME"_qs}));
    QProcess set;
    QProcessEnvironment latin1 = QProcessEnvironment::systemEnvironment();
    latin1.insert(u"LC_ALL"_qs, u"C"_qs);
    set.setProcessEnvironment(latin1);
    set.start(u"python3"_qs, {u"-c"_qs,
                              u"import os, sys; os.execvp('xprop', ['xprop', '-display', sys.argv[1], '-id', sys.argv[2], "
                              u"'-f', 'WM_NAME', '8s', '-set', 'WM_NAME', os.fsdecode(b'B\\xfcro-Runde - Google Chrome')])"_qs,
                              display, QString::fromLatin1(id)});
    ASSERT_TRUE(set.waitForFinished(5000));
    ASSERT_EQ(set.exitCode(), 0) << set.readAllStandardError().toStdString();
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            const QList<calendarsources::MeetingWindow> now = app::MeetingWindows::titles();
            return now.size() == 1 && now[0].title != title;
        },
        10000));
    EXPECT_EQ(app::MeetingWindows::titles().value(0).title, u"Büro-Runde - Google Chrome"_qs);

    // The same session reported as Wayland reads nothing.
    qputenv("XDG_SESSION_TYPE", "wayland");
    EXPECT_TRUE(app::MeetingWindows::titles().isEmpty());
}

} // namespace
