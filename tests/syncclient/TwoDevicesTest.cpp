// Two (then three) devices as separate processes on the real modules, each with its own home,
// library, D-Bus session and gnome-keyring, converging through the stand-in service: join and
// approval, edits on both, an emergency-code join, a removal with its key rotation. The
// libraries are compared by Python's sqlite3.
#include "../meetingsync/CompareLibraries.h"
#include "SyncRig.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStandardPaths>
#include <csignal>
#include <gtest/gtest.h>

namespace {

class TwoDevicesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(rig.ok()) << rig.error().toStdString();
        for (const char* tool : {"dbus-run-session", "gnome-keyring-daemon"})
            if (QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()) GTEST_SKIP() << tool;
    }

    QString home(const QString& name) const { return dir.file(name); }
    QString library(const QString& name) const { return home(name) + "/lib/library.sqlite"; }

    // Starts one command of device `name` in a session of its own.
    void launch(QProcess& process, const QString& name, const QStringList& command) {
        const QString root = home(name);
        for (const QString& folder : {root + "/.local/share", root + "/.config", root + "/.cache", root + "/run",
                                      root + "/lib"}) {
            QDir().mkpath(folder);
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", root);
        env.insert("XDG_DATA_HOME", root + "/.local/share");
        env.insert("XDG_CONFIG_HOME", root + "/.config");
        env.insert("XDG_CACHE_HOME", root + "/.cache");
        env.insert("XDG_RUNTIME_DIR", root + "/run");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK", "DISPLAY"})
            env.remove(name);
        process.setProcessEnvironment(env);
        QStringList arguments{"--", "sh", "-c",
                              // The daemon is ready once it owns its name (asked of the bus, so that
                              // the question does not start a second, locked daemon by activation)
                              // and its default collection is unlocked: a locked one asks for a
                              // prompt, which fails here.
                              "printf veskara-test | gnome-keyring-daemon --foreground --unlock --components=secrets "
                              ">/dev/null 2>&1 & for i in $(seq 300); do dbus-send --session --print-reply "
                              "--dest=org.freedesktop.DBus /org/freedesktop/DBus org.freedesktop.DBus.NameHasOwner "
                              "string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true' && "
                              "dbus-send --session --print-reply "
                              "--dest=org.freedesktop.secrets /org/freedesktop/secrets/aliases/default "
                              "org.freedesktop.DBus.Properties.Get string:org.freedesktop.Secret.Collection "
                              "string:Locked 2>/dev/null | grep -q 'boolean false' && break; sleep 0.1; done; "
                              "exec \"$0\" \"$@\"",
                              SYNC_DEVICE, rig.base().toString(), "acct", root + "/lib"};
        arguments += command;
        process.start("dbus-run-session", arguments);
    }

    // Runs one command of device `name` to its end; its last line of output.
    QString device(const QString& name, const QStringList& command, int exitCode = 0) {
        QProcess process;
        launch(process, name, command);
        testsupport::processEventsUntil([&] { return process.state() == QProcess::NotRunning; }, 120000);
        process.waitForFinished(1000);
        const QString out = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
        EXPECT_EQ(process.exitCode(), exitCode) << name.toStdString() << " " << command.join(' ').toStdString() << ": "
                                         << out.toStdString() << process.readAllStandardError().toStdString();
        return out.split('\n').last();
    }

    testsupport::TempDir dir;
    synctest::SyncRig rig;
};

} // namespace

TEST_F(TwoDevicesTest, LibrariesConvergeThroughJoinEditsCodeAndRotation) {
    QElapsedTimer timer;
    timer.start();
    EXPECT_TRUE(device("a", {"join"}).startsWith("active "));
    for (const char* title : {"Planung", "Kickoff", "Review"})
        device("a", {"add", title});
    EXPECT_TRUE(device("a", {"sync"}).startsWith("sent "));

    const QString waiting = device("b", {"join"});
    ASSERT_TRUE(waiting.startsWith("pending ")) << waiting.toStdString();
    EXPECT_EQ(device("a", {"approve", waiting.section(' ', 1)}), "approved 1");
    device("b", {"sync"});
    EXPECT_TRUE(syncfixtures::compare(library("a"), library("b")).startsWith("same")) << "after approval";

    // Edits on both sides, then each syncs twice: both libraries hold everything.
    device("b", {"rename", "Kickoff", "Kickoff (verschoben)"});
    device("b", {"add", "Retro"});
    device("a", {"add", "Einzelgespräch"});
    for (int round = 0; round < 2; ++round) {
        device("a", {"sync"});
        device("b", {"sync"});
    }
    EXPECT_EQ(syncfixtures::compare(library("a"), library("b")).left(4), "same");

    // A third device comes in with the emergency code, typed in lower case.
    const QString code = device("a", {"code"});
    ASSERT_EQ(code.size(), 29) << code.toStdString();
    EXPECT_EQ(device("c", {"redeem", code.toLower()}), "active");
    device("c", {"sync"});
    EXPECT_EQ(syncfixtures::compare(library("a"), library("c")).left(4), "same");

    // A removes the others; the new epochs reach nobody else, and B is refused from then on. The
    // code made epoch 2, each removal one more.
    EXPECT_EQ(device("a", {"remove-others"}), "epoch 4");
    device("a", {"add", "Nach der Drehung"});
    EXPECT_TRUE(device("a", {"sync"}).endsWith("epoch 4"));
    EXPECT_EQ(device("b", {"sync"}, 1), "problem: Dieses Gerät ist noch nicht freigegeben.");
    std::printf("two processes converged in %.1f s\n", timer.elapsed() / 1000.0);
}

// The device's own process under its session: the child of dbus-run-session.
static qint64 deviceProcess(qint64 session) {
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(session));
    if (!children.open(QIODevice::ReadOnly)) return 0;
    return children.readAll().trimmed().split(' ').value(0).toLongLong();
}

TEST_F(TwoDevicesTest, KilledWhileTheAnswerToItsAcceptedPushIsHeldLosesNothing) {
    device("a", {"join"});
    for (int i = 0; i < 20; ++i)
        device("a", {"add", QStringLiteral("Meeting %1").arg(i)});
    device("a", {"sync"});
    const QString waiting = device("b", {"join"});
    device("a", {"approve", waiting.section(' ', 1)});
    for (const char* title : {"B eins", "B zwei", "B drei"})
        device("b", {"add", title});

    QElapsedTimer timer;
    timer.start();
    // The service takes B's push (after B's pull) and keeps its answer back.
    rig.control("POST", "hold", {{"prefix", "/sync/push"}, {"count", 1}, {"after", true}});
    QProcess pass;
    launch(pass, "b", {"sync"});
    ASSERT_TRUE(testsupport::processEventsUntil(
        [&] { return rig.control("POST", "state", {{"lid", "acct"}})["waiting"].toInt() == 1; }, 60000));
    EXPECT_EQ(rig.control("POST", "state", {{"lid", "acct"}})["records"].toInt(), 23);
    const qint64 child = deviceProcess(pass.processId());
    ASSERT_GT(child, 0);
    ::kill(pid_t(child), SIGKILL);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return pass.state() == QProcess::NotRunning; }, 60000));
    rig.control("POST", "release");

    // The next passes bring both libraries to the same rows, nothing twice.
    device("b", {"sync"});
    device("a", {"sync"});
    device("b", {"sync"});
    EXPECT_EQ(syncfixtures::compare(library("a"), library("b")), QStringLiteral("same 23"));
    std::printf("converged %.1f s after the kill\n", timer.elapsed() / 1000.0);
}

// B killed (SIGKILL) through the real client while it applies a large pull: one group of records
// has landed, the rest and the pull position have not. The next passes bring both libraries to
// the same rows; the restarted pass takes the landed group again without writing it twice.
TEST_F(TwoDevicesTest, KilledWhileItAppliesWhatItPulledLosesNothingAndAppliesNothingTwice) {
    const int meetings = 300; // more than one group
    device("a", {"join"});
    device("a", {"add", "Meeting", QString::number(meetings)});
    device("a", {"sync"});
    const QString waiting = device("b", {"join"});
    device("a", {"approve", waiting.section(' ', 1)});
    const qint64 head = rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger();

    QProcess pass;
    launch(pass, "b", {"sync-killed", "2"});
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return pass.state() == QProcess::NotRunning; }, 120000));
    ASSERT_EQ(pass.exitStatus(), QProcess::NormalExit); // dbus-run-session reports the child's end
    EXPECT_NE(pass.exitCode(), 0) << pass.readAllStandardOutput().toStdString();
    const QString landed = syncfixtures::compare(library("a"), library("b"));
    EXPECT_FALSE(landed.startsWith("same")) << "killed before the pass was applied whole";
    const qint64 held =
        testsupport::run(testsupport::python(),
                         {"-c", "import sqlite3, sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM meeting').fetchone()[0])",
                          library("b")})
            .out.trimmed()
            .toLongLong();
    EXPECT_GT(held, 0);
    EXPECT_LT(held, meetings);

    const QString restarted = device("b", {"sync"});
    EXPECT_TRUE(restarted.startsWith("sent 0 ")) << restarted.toStdString();
    EXPECT_TRUE(restarted.contains(" waiting 0 ")) << restarted.toStdString();
    EXPECT_EQ(syncfixtures::compare(library("a"), library("b")), QStringLiteral("same %1").arg(meetings));
    // Nothing of A's was written again by B: the service holds no record of B's beyond its own.
    EXPECT_EQ(rig.control("POST", "state", {{"lid", "acct"}})["seq"].toInteger(), head);
    EXPECT_EQ(device("b", {"sync"}).section(' ', 0, 5), "sent 0 received 0 waiting 0");
}
