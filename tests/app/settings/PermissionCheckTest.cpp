/*
 * Runs the permission check against real PulseAudio servers and compares the status, the German
 * text and the blocking list it arrives at. PrivateSoundServer starts a daemon in a temporary
 * folder and points PULSE_SERVER and PULSE_COOKIE of this process at it, so it must be up before a
 * check is refreshed. refreshed() then waits for the published answer and hands back the items,
 * microphone first and meeting sound second. One test points at a socket that does not exist, and
 * the last one feeds statuses in directly and needs no server.
 */
#include "App/Sources/LivePage/LiveContext.h"
#include "App/Sources/LivePage/PageStates.h"
#include "App/Sources/Permissions/PermissionCheck.h"
#include "TestSupport.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QHostAddress>
#include <QTcpServer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Status = app::PermissionCheck::Status;

// A PulseAudio server of its own on a private socket: modules as for --load, cookie
// authentication only (no anonymous access), optionally reached over TCP on loopback.
class PrivateSoundServer {
public:
    // The daemon is killed and waited for here, before the members go and QTemporaryDir removes
    // the folder holding its socket and cookies. The variables are process-wide, so the saved
    // values are written back for the tests that follow.
    ~PrivateSoundServer() {
        if (process_) {
            process_->kill();
            process_->waitForFinished(5000);
        }
        qputenv("PULSE_SERVER", savedServer_);
        qputenv("PULSE_COOKIE", savedCookie_);
    }

    // Brings the daemon up and returns true once it reports that it is ready. If it exits early or
    // takes longer than 15 seconds, the result is false, the log so far lands in error and this
    // process's variables are still untouched. They are read first because the destructor writes
    // them back in either case.
    bool start(const QStringList& modules, bool overTcp, QString* error) {
        savedServer_ = qgetenv("PULSE_SERVER");
        savedCookie_ = qgetenv("PULSE_COOKIE");
        const QString root = dir_.path();
        QDir().mkpath(root + "/runtime");
        QDir().mkpath(root + "/home");
        // The server's cookie; this process gets another one, so only credentials can admit it.
        writeCookie(root + "/server-cookie", 'a');
        writeCookie(root + "/client-cookie", 'b');
        QString program = QStringLiteral("pulseaudio");
        // -n skips the default start-up script, so the daemon loads the modules named here and no
        // others. The idle time of -1 keeps it alive while no client is connected, and without a
        // pid file it can run beside the user's own server. Its log goes to stderr, where the wait
        // below looks for the ready line.
        QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--disable-shm=yes",
                              "--realtime=no", "--high-priority=no", "--log-target=stderr", "--log-level=info",
                              "--load=module-native-protocol-unix auth-anonymous=0 auth-cookie-enabled=1 auth-cookie=" +
                                  root + "/server-cookie socket=" + root + "/runtime/native"};
        for (const QString& module : modules)
            arguments << "--load=" + module;
        // The daemon inherits the system environment, but its home, runtime and configuration
        // folders move into the temporary folder, so it neither reads nor changes the user's sound
        // settings.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", root + "/home");
        environment.insert("PULSE_RUNTIME_PATH", root + "/runtime");
        environment.insert("XDG_RUNTIME_DIR", root + "/runtime");
        environment.insert("XDG_CONFIG_HOME", root + "/home/.config");
        environment.insert("XDG_DATA_HOME", root + "/home/.local/share");
        environment.insert("XDG_STATE_HOME", root + "/home/.local/state");
        environment.remove("PULSE_SERVER");
        // Over TCP on loopback no credentials come along: only the cookie could admit a client,
        // as with a server of another user.
        quint16 port = 0;
        if (overTcp) {
            // Listening on port 0 lets the system pick a free port. The probe is closed before the
            // daemon starts, since the module has to bind the same number.
            QTcpServer probe;
            probe.listen(QHostAddress::LocalHost, 0);
            port = probe.serverPort();
            probe.close();
            arguments << QStringLiteral("--load=module-native-protocol-tcp listen=127.0.0.1 port=%1 auth-anonymous=0 "
                                        "auth-cookie-enabled=1 auth-cookie=%2/server-cookie")
                             .arg(port)
                             .arg(root);
        }
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(environment);
        process_->start(program, arguments);
        QByteArray log;
        QDeadlineTimer deadline(15000);
        // Readiness shows only in the log, so the loop collects output in waits of up to 100 ms.
        // The text is accumulated because the line may arrive split over two reads. An exit of the
        // process ends the wait early instead of using up the deadline.
        while (!log.contains("Daemon startup complete")) {
            if (process_->state() == QProcess::NotRunning || deadline.hasExpired()) {
                *error = "pulseaudio did not come up: " + QString::fromUtf8(log);
                return false;
            }
            process_->waitForReadyRead(100);
            log += process_->readAllStandardError();
        }
        // Later log output is read and dropped as the event loop runs, so it does not pile up in
        // QProcess's buffer.
        QObject::connect(process_.get(), &QProcess::readyReadStandardError, process_.get(),
                         [p = process_.get()] { p->readAllStandardError(); });
        // Set only now that the server answers. Programs started afterwards, such as pactl,
        // inherit both variables and reach the same server.
        qputenv("PULSE_SERVER", overTcp ? QStringLiteral("tcp:127.0.0.1:%1").arg(port).toUtf8()
                                        : ("unix:" + root + "/runtime/native").toUtf8());
        qputenv("PULSE_COOKIE", (root + "/client-cookie").toUtf8());
        return true;
    }

private:
    // PulseAudio's native protocol uses cookies of 256 bytes, so the file is filled to that length
    // with one repeated character. Different characters thus give two valid but unequal cookies.
    static void writeCookie(const QString& path, char fill) {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(QByteArray(256, fill));
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    // Declared before process_ and so destroyed after it.
    QTemporaryDir dir_;
    std::unique_ptr<QProcess> process_;
    QByteArray savedServer_;
    QByteArray savedCookie_;
};

// The order matters: the remapped source "mic" takes the monitor of micfeed as its master, so that
// sink has to be loaded first. The remapping yields a source that is not itself a sink's monitor,
// which stands for a real microphone.
const QStringList speakersAndMicrophone{
    "module-null-sink sink_name=speakers",
    "module-null-sink sink_name=micfeed",
    "module-remap-source source_name=mic master=micfeed.monitor",
    "module-default-device-restore",
};

// The check as the application runs it: refresh() and the answer published on this thread.
QList<app::PermissionCheck::Item> refreshed(app::PermissionCheck& check) {
    bool done = false;
    QObject::connect(&check, &app::PermissionCheck::refreshed, [&] { done = true; });
    check.refresh();
    // An answer that stays out for 60 seconds fails the test but does not end it; the caller then
    // gets whatever items the check holds.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return done; }, 60000));
    return check.items();
}

TEST(PermissionCheckTest, ASinkAndASourceGrantTheMicrophoneAndTheSoundOnceHeard) {
    PrivateSoundServer server;
    QString error;
    ASSERT_TRUE(server.start(speakersAndMicrophone, false, &error)) << error.toStdString();
    // execute() waits until pactl has ended, so both defaults are in place before the check asks.
    QProcess::execute("pactl", {"set-default-source", "mic"});
    QProcess::execute("pactl", {"set-default-sink", "speakers"});
    app::PermissionCheck check;
    bool heard = false;
    // The callback reads the local variable, so the test can turn "not heard" into "heard" between
    // two refreshes without building a new check.
    check.heard = [&] { return heard; };
    EXPECT_TRUE(check.items().isEmpty());
    auto items = refreshed(check);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].id, "mic");
    EXPECT_EQ(items[0].status, Status::granted);
    // Before a recording has heard the meeting app, its sound is not "Erlaubt" yet.
    EXPECT_EQ(items[1].id, "audio");
    EXPECT_EQ(items[1].status, Status::notAsked);
    EXPECT_EQ(app::PermissionCheck::detail(items[1]),
              "Wird bei der ersten Aufnahme geprüft: den Ton der Meeting-App aufnehmen.");
    EXPECT_EQ(app::PermissionCheck::detail(items[0]), "Erlaubt: deine Beiträge aufnehmen.");
    heard = true;
    items = refreshed(check);
    EXPECT_EQ(items[1].status, Status::granted);
    EXPECT_EQ(app::PermissionCheck::detail(items[1]), "Erlaubt: den Ton der Meeting-App aufnehmen.");
    // Connected after the second refresh, so the counter sees just the third, whose answer equals
    // the one before.
    EXPECT_TRUE(check.blocking().isEmpty());
    // The same answer again notifies nobody.
    int changes = 0;
    QObject::connect(&check, &app::PermissionCheck::itemsChanged, [&] { ++changes; });
    refreshed(check);
    EXPECT_EQ(changes, 0);
}

TEST(PermissionCheckTest, OnlyMonitorsLeaveTheMicrophoneUnknown) {
    PrivateSoundServer server;
    QString error;
    ASSERT_TRUE(server.start({"module-null-sink sink_name=speakers"}, false, &error)) << error.toStdString();
    // The null sink brings no source but its own monitor, which carries played sound and no voice.
    // Made the default source, it must not pass for a microphone: the status is unknown rather
    // than granted.
    QProcess::execute("pactl", {"set-default-source", "speakers.monitor"});
    app::PermissionCheck check;
    check.heard = [] { return true; }; // a recording has heard the meeting app
    const auto items = refreshed(check);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].status, Status::unknown);
    EXPECT_EQ(items[1].status, Status::granted);
    EXPECT_TRUE(check.blocking().isEmpty());
}

TEST(PermissionCheckTest, NoServerLeavesBothUnknown) {
    QTemporaryDir dir;
    const QByteArray saved = qgetenv("PULSE_SERVER");
    // The folder is new and empty, so no socket exists at this path and the connection fails.
    qputenv("PULSE_SERVER", ("unix:" + dir.path() + "/none").toUtf8());
    app::PermissionCheck check;
    const auto items = refreshed(check);
    // Put back before the assertions, because a failing ASSERT_EQ returns from the test at once.
    qputenv("PULSE_SERVER", saved);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].status, Status::unknown);
    EXPECT_EQ(items[1].status, Status::unknown);
    EXPECT_EQ(app::PermissionCheck::detail(items[1]),
              "Noch nicht möglich, kein Tonserver oder kein Gerät: den Ton der Meeting-App aufnehmen.");
    // Unknown does not block, in contrast to denied, which puts both items in the list in the next
    // test.
    EXPECT_TRUE(check.blocking().isEmpty());
}

// A server that does not take our cookie (reached without credentials, as another user's server
// is) refuses us, and the live page's banner says so. A server of our own user admits us by our
// credentials although the cookie is just as wrong.
TEST(PermissionCheckTest, AServerThatRefusesUsDeniesAndTheLiveBannerShows) {
    PrivateSoundServer server;
    QString error;
    ASSERT_TRUE(server.start(speakersAndMicrophone, true, &error)) << error.toStdString();
    app::PermissionCheck check;
    // An empty launcher keeps the test from starting a real settings program.
    check.launch = [](const QString&) {};
    const auto items = refreshed(check);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].status, Status::denied);
    EXPECT_EQ(app::PermissionCheck::detail(items[0]),
              "Nicht erlaubt. Ohne sie kann veskara_ nicht deine Beiträge aufnehmen.");
    // An assertion rather than an expectation, as first() on an empty list would be invalid.
    ASSERT_EQ(check.blocking().size(), 2);
    EXPECT_EQ(check.blocking().first().id, "mic");

    // What main() hands the live page.
    livepage::PermissionState permissions;
    QList<livepage::PermissionState::Item> live;
    // The last field is true for denied alone, so an unknown or not yet asked permission would not
    // be passed on as a refusal.
    for (const auto& item : check.items())
        live.append({item.title, item.purpose, {}, item.required, item.status == Status::denied});
    permissions.setItems(live);
    livepage::MeetingBannersState banners;
    banners.setPermissions(&permissions);
    EXPECT_TRUE(banners.permissionShown());
    EXPECT_TRUE(banners.permissionText().contains("Mikrofon")) << banners.permissionText().toStdString();
}

// The counterpart to the refusal above: same modules and same wrong cookie, but over the Unix
// socket, where the server can see which user is connecting.
TEST(PermissionCheckTest, AServerOfOurOwnUserAdmitsUsByCredentials) {
    PrivateSoundServer server;
    QString error;
    ASSERT_TRUE(server.start(speakersAndMicrophone, false, &error)) << error.toStdString();
    QProcess::execute("pactl", {"set-default-source", "mic"});
    app::PermissionCheck check;
    const auto items = refreshed(check);
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].status, Status::granted);
}

TEST(PermissionCheckTest, TheButtonIsThereOnlyForARefusalWithInstalledSoundSettings) {
    app::PermissionCheck check;
    QStringList launched;
    check.launch = [&](const QString& entry) { launched << entry; };
    // The statuses go in as microphone and sound, followed by the desktop entry of the sound
    // settings.
    check.setItems(app::PermissionCheck::itemsFor({Status::denied, Status::granted}, "/usr/share/x/pavucontrol.desktop"));
    EXPECT_TRUE(check.data(check.index(0), app::PermissionCheck::HasButtonRole).toBool());
    EXPECT_FALSE(check.data(check.index(1), app::PermissionCheck::HasButtonRole).toBool());
    // The sound is granted, so this call launches nothing; the denied microphone launches the
    // entry. The list therefore holds it exactly once.
    check.openSettings("audio");
    check.openSettings("mic");
    EXPECT_EQ(launched, QStringList{"/usr/share/x/pavucontrol.desktop"});
    // Still denied, but with no desktop entry there is nothing to open and the button goes.
    check.setItems(app::PermissionCheck::itemsFor({Status::denied, Status::granted}, {}));
    EXPECT_FALSE(check.data(check.index(0), app::PermissionCheck::HasButtonRole).toBool());
}

} // namespace
