/*
 * Sends D-Bus signals from fake services on a private bus and checks which lock reasons the
 * watcher reports, then how an AppLock acts on them. Each fake has its own bus connection, so a
 * signal leaves the test, passes through the bus and reaches the watcher only while events are
 * processed. The fixture registers the fake logind first and then builds the watcher, because a
 * test may start only when the watcher knows its session path. The tests share the bus names and
 * the connection names, so teardown gives both back.
 */
#include "KeltoUI/Shell/SessionLockWatcher.h"

#include "FakeIdentityCheck.h"
#include "KeltoUI/Shell/AppLock.h"
#include "SessionServices.h"
#include "Support/Clock.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QSettings>
#include <gtest/gtest.h>

using namespace keltoui;
using namespace testsupport;
using namespace std::chrono_literals;
using Reason = SessionLockWatcher::Reason;

namespace {

// GetSession answers with this path and the session's signals are sent from it; the two must agree
// for the watcher to match them.
const QString sessionPath = QStringLiteral("/org/freedesktop/login1/session/_37");

// Just enough of logind on a connection of its own: GetSession names this session's object, and the
// test sends the manager's and the session's signals.
class FakeLogind : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")
public:
    // The name must differ from the other connections of the process: connectToBus returns the
    // existing connection when the name is already known.
    explicit FakeLogind(const QString& name)
        : bus_(QDBusConnection::connectToBus(PrivateBus::address(), name)) {}
    // The service name is released explicitly because disconnectFromBus only drops Qt's entry; the
    // connection itself stays open as long as bus_ refers to it.
    ~FakeLogind() override {
        bus_.unregisterService("org.freedesktop.login1");
        bus_.unregisterObject("/org/freedesktop/login1");
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    // The object is exported before the name is claimed, so a client that sees the name can call
    // GetSession right away. If the export fails, the name is not claimed.
    bool start() {
        return bus_.registerObject("/org/freedesktop/login1", this, QDBusConnection::ExportAllSlots) &&
               bus_.registerService("org.freedesktop.login1");
    }
    void prepareForSleep(bool start) {
        QDBusMessage signal = QDBusMessage::createSignal("/org/freedesktop/login1",
                                                         "org.freedesktop.login1.Manager", "PrepareForSleep");
        signal << start;
        bus_.send(signal);
    }
    void lockSession() {
        bus_.send(QDBusMessage::createSignal(sessionPath, "org.freedesktop.login1.Session", "Lock"));
    }
    // PropertiesChanged carries the interface, the changed properties with their values and the
    // list of invalidated names, which stays empty here.
    void setActive(bool active) {
        QDBusMessage signal =
            QDBusMessage::createSignal(sessionPath, "org.freedesktop.DBus.Properties", "PropertiesChanged");
        signal << QStringLiteral("org.freedesktop.login1.Session")
               << QVariantMap{{"Active", QVariant::fromValue(active)}} << QStringList{};
        bus_.send(signal);
    }
    // The ids GetSession was called with, in order, so a test can also tell how often it was
    // asked.
    QStringList asked;

public slots:
    QDBusObjectPath GetSession(const QString& id) {
        asked << id;
        return QDBusObjectPath(sessionPath);
    }

private:
    QDBusConnection bus_;
};

// A screen saver's name and its ActiveChanged signal.
class FakeScreenSaver {
public:
    // Connection, service, path and interface are separate, so a test can send the signal of one
    // service from a connection that does not own its name.
    FakeScreenSaver(const QString& connection, QString service, QString path, QString interface)
        : bus_(QDBusConnection::connectToBus(PrivateBus::address(), connection)),
          service_(std::move(service)), path_(std::move(path)), interface_(std::move(interface)) {}
    ~FakeScreenSaver() {
        bus_.unregisterService(service_);
        QDBusConnection::disconnectFromBus(bus_.name());
    }
    // Claims the name only. Sending a signal needs no exported object, so activeChanged works
    // without start() too.
    bool start() { return bus_.registerService(service_); }
    void activeChanged(bool active) {
        QDBusMessage signal = QDBusMessage::createSignal(path_, interface_, "ActiveChanged");
        signal << active;
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
    QString service_, path_, interface_;
};

class SessionLockWatcherTest : public SessionBusTest {
protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        // A skip or a fatal failure in the base SetUp only returns from that function, so it has
        // to be asked for here before the bus is used.
        if (IsSkipped() || HasFatalFailure()) return;
        logind.emplace("logind");
        ASSERT_TRUE(logind->start());
        // The system bus and the session bus are both the private bus here.
        watcher.emplace(QDBusConnection::connectToBus(PrivateBus::address(), "watcher-system"),
                        QDBusConnection::connectToBus(PrivateBus::address(), "watcher-session"));
        ASSERT_TRUE(processEventsUntil([&] { return !watcher->sessionPath().isEmpty(); }));
    }
    // Runs after an early return from SetUp as well, when both optionals may be empty. The watcher
    // goes before its connections and the fake it listens to; dropping the connection names makes
    // the next test open new connections.
    void TearDown() override {
        watcher.reset();
        QDBusConnection::disconnectFromBus("watcher-system");
        QDBusConnection::disconnectFromBus("watcher-session");
        logind.reset();
    }
    // The reasons reported until a marker (the session locked) that follows `send` arrives.
    std::vector<Reason> reportedFor(const std::function<void()>& send) {
        std::vector<Reason> reasons;
        // The lambda holds a reference to the local vector, so the connection must be cut before
        // this function returns.
        auto connection = QObject::connect(&*watcher, &SessionLockWatcher::lockRequested,
                                           [&](Reason r) { reasons.push_back(r); });
        send();
        logind->lockSession();
        // The marker bounds the wait even when no reason is expected. For prepareForSleep(true)
        // the list grows to {sleep, sessionLocked} and {sleep} is returned; with nothing sent it
        // is {sessionLocked} and the result is empty. `send` must not lock the session itself, or
        // the wait would end on that signal instead of the marker.
        processEventsUntil([&] { return !reasons.empty() && reasons.back() == Reason::sessionLocked; });
        QObject::disconnect(connection);
        if (!reasons.empty() && reasons.back() == Reason::sessionLocked) reasons.pop_back();
        return reasons;
    }

    std::optional<FakeLogind> logind;
    std::optional<SessionLockWatcher> watcher;
};

TEST_F(SessionLockWatcherTest, EachSignalOfTheSessionAsksForTheLock) {
    EXPECT_EQ(watcher->sessionPath(), sessionPath);
    // A list of one entry: the watcher asked for its session exactly once, with "auto" where the
    // environment names no session.
    EXPECT_EQ(logind->asked, QStringList{qEnvironmentVariable("XDG_SESSION_ID", "auto")});
    FakeScreenSaver freedesktop("saver-fd", "org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                                "org.freedesktop.ScreenSaver");
    FakeScreenSaver gnome("saver-gnome", "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver",
                          "org.gnome.ScreenSaver");
    // The screen savers claim their names after the watcher was built, so it has to notice owners
    // that appear later.
    ASSERT_TRUE(freedesktop.start());
    ASSERT_TRUE(gnome.start());

    // The cases run in order on one watcher, each "off" after its "on". The last one sends
    // nothing, so only the marker arrives and is removed.
    const std::tuple<const char*, std::function<void()>, std::vector<Reason>> cases[] = {
        {"going to sleep", [&] { logind->prepareForSleep(true); }, {Reason::sleep}},
        {"waking up", [&] { logind->prepareForSleep(false); }, {}},
        {"another user's session", [&] { logind->setActive(false); }, {Reason::sessionInactive}},
        {"back to this session", [&] { logind->setActive(true); }, {}},
        {"screen saver on", [&] { freedesktop.activeChanged(true); }, {Reason::screenSaver}},
        {"screen saver off", [&] { freedesktop.activeChanged(false); }, {}},
        {"GNOME's screen shield", [&] { gnome.activeChanged(true); }, {Reason::screenSaver}},
        {"the session locked", [] {}, {}},
    };
    for (const auto& [what, send, expected] : cases)
        EXPECT_EQ(reportedFor(send), expected) << what;
}

TEST_F(SessionLockWatcherTest, OnlyTheOwnerOfTheNameCounts) {
    // Someone else on the bus sends the screen saver's signal without owning its name.
    FakeScreenSaver impostor("impostor", "org.example.Nobody", "/org/freedesktop/ScreenSaver",
                             "org.freedesktop.ScreenSaver");
    // start() is not called, so the path, interface and signal name match while the sender owns no
    // screen saver name.
    EXPECT_EQ(reportedFor([&] { impostor.activeChanged(true); }), std::vector<Reason>{});
}

TEST_F(SessionLockWatcherTest, TheLockClosesAtOnceWhenOnAndNotWhenOff) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("veskara.conf"), QSettings::IniFormat);
    FakeIdentityCheck check;
    support::ManualClock clock;
    // The lock is a local built on the three objects above it, so it is destroyed before them, and
    // before TearDown resets the watcher it was started with.
    AppLock lock(settings, check, clock);
    lock.start(&*watcher);

    logind->prepareForSleep(true);
    logind->lockSession();
    processEventsUntil([] { return false; }, 300); // nothing is expected to arrive: give it the chance
    EXPECT_FALSE(lock.isLocked());

    // Switching the lock on takes a password that the identity check confirms; the loop below
    // asserts that it is on.
    lock.setEnabled(true);
    lock.submitPassword("pw");
    check.answer(IdentityCheck::Outcome::confirmed);
    // With an hour's delay and a manual clock that is not moved, elapsed time cannot close the
    // lock, so only the trigger can.
    lock.setDelay(AppLockPolicy::Delay::oneHour);
    const std::function<void()> triggers[] = {[&] { logind->prepareForSleep(true); },
                                              [&] { logind->lockSession(); },
                                              [&] { logind->setActive(false); }};
    for (const auto& trigger : triggers) {
        ASSERT_TRUE(lock.isEnabled());
        EXPECT_FALSE(lock.isLocked());
        trigger();
        EXPECT_TRUE(processEventsUntil([&] { return lock.isLocked(); }));
        // Opens the lock again through the same password check, so each trigger starts from an
        // open lock.
        lock.unlock();
        lock.submitPassword("pw");
        check.answer(IdentityCheck::Outcome::confirmed);
    }
}

} // namespace

#include "SessionLockWatcherTest.moc"
