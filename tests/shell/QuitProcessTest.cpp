#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <csignal>
#include <gtest/gtest.h>

namespace {

// The application's delegate in a process of its own, with a recording that must be saved before
// the process ends.
class QuitProcessTest : public ::testing::Test {
protected:
    void start() {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("QT_MESSAGE_PATTERN", "%{category}: %{message}");
        environment.insert("QT_LOGGING_RULES", "qt.*=false");
        driver.setProcessEnvironment(environment);
        out.clear();
        driver.start(SHELL_DRIVER, {dir.file("recording")});
        ASSERT_TRUE(driver.waitForStarted());
        ASSERT_TRUE(waitForLine("ready"));
    }
    bool waitForLine(const QByteArray& line) {
        return testsupport::processEventsUntil([&] {
                   out += driver.readAllStandardOutput();
                   return out.split('\n').contains(line) || driver.state() == QProcess::NotRunning;
               }) &&
               out.split('\n').contains(line);
    }
    void send(int number) { ASSERT_EQ(::kill(pid_t(driver.processId()), number), 0); }
    bool ended() {
        return testsupport::processEventsUntil([&] { return driver.state() == QProcess::NotRunning; }, 60000);
    }
    QByteArray recording() {
        QFile file(dir.file("recording"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The log lines of the shell and the stand-in recording, in order.
    QStringList log() {
        QStringList lines;
        for (const QByteArray& line : driver.readAllStandardError().split('\n'))
            if ((line.startsWith("veskara.app: ") || line.startsWith("veskara.test: ")) &&
                !line.startsWith("veskara.app: keeping alive"))
                lines << QString::fromUtf8(line);
        return lines;
    }

    testsupport::TempDir dir;
    QProcess driver;
    QByteArray out;
};

const QStringList orderlyEnd = {
    "veskara.app: quit requested", "veskara.test: stopping the recording", "veskara.test: recording saved",
    "veskara.app: terminating",    "veskara.app: terminating: own quit",
};

TEST_F(QuitProcessTest, SignalsEndTheProcessOnlyAfterTheRecordingIsSaved) {
    const std::tuple<const char*, std::vector<int>, const char*> cases[] = {
        {"SIGTERM", {SIGTERM}, "veskara.app: quit event from signal SIGTERM"},
        {"SIGINT", {SIGINT}, "veskara.app: quit event from signal SIGINT"},
        {"SIGTERM twice", {SIGTERM, SIGTERM}, "veskara.app: quit event from signal SIGTERM"},
    };
    for (const auto& [what, numbers, first] : cases) {
        SCOPED_TRACE(what);
        QFile::remove(dir.file("recording"));
        start();
        for (const int number : numbers)
            send(number);
        ASSERT_TRUE(ended());
        EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(driver.exitCode(), 0);
        EXPECT_EQ(recording(), "recording\nsaved\n");
        QStringList lines = log();
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines.front(), first);
        lines.removeAll(first);
        lines.removeAll("veskara.app: quit requested");
        lines.prepend("veskara.app: quit requested");
        EXPECT_EQ(lines, orderlyEnd);
    }
}

// "Jetzt neu starten": the new instance starts only once this one has ended (beside it, it would
// find the running one and give way), after the orderly end that saves the recording.
TEST_F(QuitProcessTest, ARelaunchStartsTheNewInstanceAfterThisOneEnded) {
    start();
    const QString marker = dir.file("relaunched");
    driver.write("relaunch " + marker.toLocal8Bit() + "\n");
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_EQ(recording(), "recording\nsaved\n");
    QByteArray written;
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] {
            QFile file(marker);
            written = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            return written.endsWith('\n');
        },
        60000));
    EXPECT_EQ(written, "gone\n");
}

// Ctrl+Q and the like are no way out: the windows close and the process goes on recording.
TEST_F(QuitProcessTest, AnOrdinaryTerminateRequestLeavesTheProcessRunning) {
    start();
    driver.write("terminate-request\n");
    ASSERT_TRUE(waitForLine("alive"));
    EXPECT_EQ(driver.state(), QProcess::Running);
    EXPECT_EQ(recording(), "recording\n");
    send(SIGTERM);
    ASSERT_TRUE(ended());
    EXPECT_EQ(recording(), "recording\nsaved\n");
    EXPECT_FALSE(log().contains("veskara.app: terminating: quit event from session"));
}

// A GUI thread that never returns to its event loop cannot quit orderly: the signal still ends the
// process within seconds, by its default action.
TEST_F(QuitProcessTest, ASignalEndsAProcessWhoseEventLoopIsStuck) {
    start();
    driver.write("hang\n");
    ASSERT_TRUE(waitForLine("hanging"));
    QElapsedTimer elapsed;
    elapsed.start();
    send(SIGTERM);
    ASSERT_TRUE(ended());
    EXPECT_LT(elapsed.elapsed(), 15'000);
    EXPECT_EQ(driver.exitStatus(), QProcess::CrashExit);
    EXPECT_FALSE(out.contains("woke"));
}

// A job of the shared thread pool that never returns (a library stuck in a file) does not hold the
// end: the process ends orderly, its recording saved, within two seconds of the signal.
TEST_F(QuitProcessTest, AStuckBackgroundJobDoesNotHoldTheEnd) {
    start();
    driver.write("stuck-job\n");
    ASSERT_TRUE(waitForLine("stuck"));
    QElapsedTimer elapsed;
    elapsed.start();
    send(SIGTERM);
    ASSERT_TRUE(ended());
    EXPECT_LT(elapsed.elapsed(), testsupport::wallClockBound(2000));
    EXPECT_EQ(driver.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_EQ(recording(), "recording\nsaved\n");
}

TEST_F(QuitProcessTest, AnEventLoopEndedDirectlyStillSavesTheRecording) {
    start();
    driver.write("exit\n");
    ASSERT_TRUE(ended());
    EXPECT_EQ(driver.exitCode(), 0);
    EXPECT_EQ(recording(), "recording\nsaved\n");
    EXPECT_TRUE(log().contains("veskara.app: the event loop ends without the quit sequence"));
}

} // namespace
