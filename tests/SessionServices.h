#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <optional>

// Real session services for tests, private to the test process: a D-Bus session bus, a Secret
// Service (gnome-keyring) on it, and the independent tools that look at them (secret-tool,
// dbus-monitor). Nothing here ever reaches the user's own session bus or keyring: linking this
// file points DBUS_SESSION_BUS_ADDRESS at a dead address before main() runs, until the private
// bus replaces it.
namespace testsupport {

// The first of `programs` that is not installed, or empty when all are.
QString missingProgram(const QStringList& programs);

// A private session bus for this process: started on first use, it dies with the process.
// It has no service files, so no service is ever started on demand.
class PrivateBus {
public:
    // Starts the bus once and points DBUS_SESSION_BUS_ADDRESS at it; false with `error` when it
    // cannot. Must run before anything in the process connects to a session bus.
    static bool start(QString* error);
    static QString address();
};

// gnome-keyring's Secret Service on the private bus, with a fresh, unlocked "login" collection
// (the default) in a folder of its own. Stopping it takes the service off the bus.
class SecretServiceDaemon {
public:
    SecretServiceDaemon() = default;
    ~SecretServiceDaemon();
    SecretServiceDaemon(const SecretServiceDaemon&) = delete;
    SecretServiceDaemon& operator=(const SecretServiceDaemon&) = delete;

    bool start(QString* error);
    void stop();

private:
    std::optional<TempDir> home_;
    QProcess process_;
};

// An item as secret-tool sees it.
struct KeyringItem {
    QMap<QString, QString> attributes;
    QByteArray secret;
};

// Every item whose attributes include `attributes` (secret-tool search --all).
QList<KeyringItem> keyringItems(const QMap<QString, QString>& attributes);
// Stores an item with exactly these attributes (secret-tool store).
void keyringStore(const QMap<QString, QString>& attributes, const QByteArray& secret);

// A signal as dbus-monitor printed it.
struct SeenSignal {
    QString path;
    QString interface;
    QString member;
    int argumentLines = 0;
};

// dbus-monitor on the private bus, watching every signal from the moment `start` returns.
class SignalMonitor {
public:
    SignalMonitor() = default;
    ~SignalMonitor();
    SignalMonitor(const SignalMonitor&) = delete;
    SignalMonitor& operator=(const SignalMonitor&) = delete;

    bool start(QString* error);
    // Waits until `count` signals of `interfaces` have been seen (or a timeout); returns those seen,
    // in the order the bus delivered them.
    QList<SeenSignal> waitFor(const QStringList& interfaces, int count, int timeoutMs = 60000);

private:
    void parse();
    QProcess process_;
    QByteArray buffer_;
    QList<SeenSignal> seen_;
    bool inSignal_ = false;
};

// A test on the private bus; skips only when dbus-daemon is not installed.
class SessionBusTest : public ::testing::Test {
protected:
    void SetUp() override;
};

// A test with a fresh Secret Service on the private bus; skips only when the programs it needs
// are not installed.
class SecretServiceTest : public SessionBusTest {
protected:
    void SetUp() override;
    void TearDown() override;
    SecretServiceDaemon secretService;
};

} // namespace testsupport
