#include "SessionServices.h"

#include <QProcess>
#include <QStandardPaths>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The delegate's windows on a private X server (Xvfb), read back with xprop: a window shown while
// the windows stay out of the task bar carries the EWMH skip-taskbar state from its first mapping,
// which the task bar of a window manager reads.
class TaskbarPresenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString missing = testsupport::missingProgram({"Xvfb", "xprop"});
        if (!missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed (xvfb, x11-utils)";
        // Xvfb writes the display number it chose into the pipe once it accepts clients. It writes
        // again when it resets after its last client left, and ends if nobody reads that: so it does
        // not reset, and the read end stays open while it runs.
        int fds[2];
        ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
        ::fcntl(fds[1], F_SETFD, 0); // the server inherits the write end
        server.setStandardOutputFile(QProcess::nullDevice());
        server.setStandardErrorFile(QProcess::nullDevice());
        server.start("Xvfb", {"-displayfd", QString::number(fds[1]), "-noreset", "-nolisten", "tcp", "-screen", "0",
                              "800x600x24"});
        ::close(fds[1]);
        ASSERT_TRUE(server.waitForStarted());
        char number[16] = {};
        readEnd = fds[0];
        const ssize_t n = ::read(readEnd, number, sizeof number - 1);
        ASSERT_GT(n, 0);
        display = ":" + QString::fromLatin1(number, int(n)).trimmed();
    }
    void TearDown() override {
        server.terminate();
        server.waitForFinished();
        if (readEnd >= 0) ::close(readEnd);
    }
    // The _NET_WM_STATE of the window the driver shows under `policy`, as xprop prints it.
    QString stateOfAWindowShown(const QString& policy) {
        QProcess driver;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DISPLAY", display);
        environment.remove("WAYLAND_DISPLAY");
        driver.setProcessEnvironment(environment);
        driver.start(SHELL_DRIVER, {dir.file("recording")});
        QByteArray out;
        const auto line = [&](const QByteArray& prefix) {
            testsupport::processEventsUntil([&] {
                out += driver.readAllStandardOutput();
                return out.contains(prefix) || driver.state() == QProcess::NotRunning;
            });
            const qsizetype at = out.indexOf(prefix);
            return at < 0 ? QByteArray()
                          : out.mid(at + prefix.size(), out.indexOf('\n', at) - at - prefix.size());
        };
        line("ready");
        driver.write("show-window " + policy.toUtf8() + "\n");
        const QByteArray id = line("window ");
        EXPECT_FALSE(id.isEmpty()) << driver.readAllStandardError().toStdString();
        QProcess xprop;
        xprop.setProcessEnvironment(environment);
        xprop.start("xprop", {"-id", QString::fromLatin1(id), "_NET_WM_STATE"});
        xprop.waitForFinished();
        driver.kill();
        driver.waitForFinished();
        return QString::fromUtf8(xprop.readAllStandardOutput()).trimmed();
    }

    QProcess server;
    int readEnd = -1;
    QString display;
    testsupport::TempDir dir;
};

TEST_F(TaskbarPresenceTest, WindowsStayOutOfTheTaskBarOnlyUnderTheAccessoryPolicy) {
    EXPECT_TRUE(stateOfAWindowShown("accessory").contains("_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_FALSE(stateOfAWindowShown("regular").contains("_NET_WM_STATE_SKIP_TASKBAR"));
}

} // namespace
