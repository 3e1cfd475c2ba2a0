#include "SessionServices.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>
#include <sys/prctl.h>
#include <utility>

namespace testsupport {

namespace {

// Before any test runs: no session bus at all, until the private one is started.
const bool userBusUnreachable = [] {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veskara-tests-have-no-user-bus");
    return true;
}();

const QString secretsName = QStringLiteral("org.freedesktop.secrets");

// Helpers started here must not outlive the test process, even when it crashes.
void dieWithParent() {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

struct BusState {
    QTemporaryDir dir;
    QString address;
    QString error;
    QProcess* process = nullptr;
    bool tried = false;
};

BusState& busState() {
    static BusState state;
    return state;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QThread::msleep(20);
    }
    return true;
}

bool secretsOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(secretsName);
}

// The daemon is ready once its default collection exists.
bool defaultCollectionReady() {
    QDBusMessage call = QDBusMessage::createMethodCall(
        secretsName, QStringLiteral("/org/freedesktop/secrets"),
        QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("ReadAlias"));
    call << QStringLiteral("default");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return false;
    return reply.arguments().front().value<QDBusObjectPath>().path() != QStringLiteral("/");
}

QStringList attributeArguments(const QMap<QString, QString>& attributes) {
    QStringList arguments;
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        arguments << it.key() << it.value();
    return arguments;
}

} // namespace

QString missingProgram(const QStringList& programs) {
    for (const QString& program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) return program;
    return {};
}

bool PrivateBus::start(QString* error) {
    BusState& state = busState();
    if (state.tried) {
        if (state.address.isEmpty() && error) *error = state.error;
        return !state.address.isEmpty();
    }
    state.tried = true;
    if (!state.dir.isValid()) {
        state.error = QStringLiteral("no temporary folder for the private bus");
        return start(error);
    }
    // Session policy without any service folder: nothing is activated behind the tests' back.
    const QString config = state.dir.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    file.open(QIODevice::WriteOnly);
    file.write(
        QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                       " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                       "<busconfig>\n"
                       "  <type>session</type>\n"
                       "  <listen>unix:dir=%1</listen>\n"
                       "  <auth>EXTERNAL</auth>\n"
                       "  <policy context=\"default\">\n"
                       "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
                       "    <allow eavesdrop=\"true\"/>\n"
                       "    <allow own=\"*\"/>\n"
                       "  </policy>\n"
                       "</busconfig>\n")
            .arg(state.dir.path())
            .toUtf8());
    file.close();

    auto* process = new QProcess; // ended by the post routine below
    process->setChildProcessModifier(dieWithParent);
    process->setStandardErrorFile(QProcess::nullDevice());
    process->start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address")});
    if (!process->waitForStarted(5000)) {
        state.error = QStringLiteral("dbus-daemon does not start");
        return start(error);
    }
    QDeadlineTimer deadline(10000);
    while (!process->canReadLine() && !deadline.hasExpired())
        process->waitForReadyRead(100);
    state.address = QString::fromUtf8(process->readLine()).trimmed();
    if (state.address.isEmpty()) {
        state.error = QStringLiteral("dbus-daemon gave no address");
        return start(error);
    }
    qputenv("DBUS_SESSION_BUS_ADDRESS", state.address.toUtf8());
    state.process = process;
    // Ends the bus with the application object, while Qt can still stop the process cleanly.
    qAddPostRoutine([] {
        QProcess* bus = std::exchange(busState().process, nullptr);
        bus->terminate();
        bus->waitForFinished(5000);
        delete bus;
    });
    return true;
}

QString PrivateBus::address() {
    return busState().address;
}

SecretServiceDaemon::~SecretServiceDaemon() {
    stop();
}

bool SecretServiceDaemon::start(QString* error) {
    home_.emplace();
    const QString home = home_->path();
    for (const char* folder : {"data", "config", "cache", "run"})
        QDir(home).mkpath(QString::fromLatin1(folder));
    QFile::setPermissions(home + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // Everything the daemon keeps goes into this test's folder.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), PrivateBus::address());
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "GNOME_KEYRING_CONTROL", "SSH_AUTH_SOCK"})
        environment.remove(QString::fromLatin1(name));
    process_.setProcessEnvironment(environment);
    process_.setChildProcessModifier(dieWithParent);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(
        QStringLiteral("gnome-keyring-daemon"),
        {QStringLiteral("--foreground"), QStringLiteral("--unlock"), QStringLiteral("--components=secrets")});
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("gnome-keyring-daemon does not start");
        return false;
    }
    // The password of the new login keyring, read up to the end of input.
    process_.write("veskara-test");
    process_.waitForBytesWritten(5000);
    process_.closeWriteChannel();
    if (!waitUntil([] { return secretsOnBus() && defaultCollectionReady(); }, 15000)) {
        *error = QStringLiteral("gnome-keyring-daemon did not offer a default collection");
        stop();
        return false;
    }
    return true;
}

void SecretServiceDaemon::stop() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    if (!PrivateBus::address().isEmpty()) waitUntil([] { return !secretsOnBus(); }, 5000);
    home_.reset();
}

QList<KeyringItem> keyringItems(const QMap<QString, QString>& attributes) {
    // secret-tool prints the label and secret on standard output and the attributes on standard
    // error, flushing each line, so one merged channel keeps them in order.
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("secret-tool"),
                  QStringList{QStringLiteral("search"), QStringLiteral("--all")} +
                      attributeArguments(attributes));
    process.closeWriteChannel();
    if (!process.waitForFinished(30000)) {
        ADD_FAILURE() << "secret-tool search does not finish";
        return {};
    }
    QList<KeyringItem> items;
    static const QRegularExpression attribute(QStringLiteral("^attribute\\.([^ ]+) = (.*)$"));
    for (const QByteArray& raw : process.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw);
        if (line.startsWith(u'[')) {
            items.append(KeyringItem{});
        } else if (items.isEmpty()) {
            continue;
        } else if (line.startsWith(QStringLiteral("secret = "))) {
            items.back().secret = raw.mid(9);
        } else if (const auto match = attribute.match(line); match.hasMatch()) {
            items.back().attributes.insert(match.captured(1), match.captured(2));
        }
    }
    return items;
}

void keyringStore(const QMap<QString, QString>& attributes, const QByteArray& secret) {
    QProcess process;
    process.start(QStringLiteral("secret-tool"),
                  QStringList{QStringLiteral("store"), QStringLiteral("--label=test item")} +
                      attributeArguments(attributes));
    process.write(secret);
    process.closeWriteChannel();
    process.waitForFinished(30000);
    EXPECT_EQ(process.exitCode(), 0) << "secret-tool store: " << process.readAllStandardError().toStdString();
}

SignalMonitor::~SignalMonitor() {
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

namespace {
const QString sentinelInterface = QStringLiteral("veskara.test.Sentinel");

void sendSentinel() {
    QDBusConnection::sessionBus().send(QDBusMessage::createSignal(QStringLiteral("/veskara/test"),
                                                                  sentinelInterface, QStringLiteral("Ping")));
}
} // namespace

bool SignalMonitor::start(QString* error) {
    process_.setChildProcessModifier(dieWithParent);
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QStringLiteral("dbus-monitor"), {QStringLiteral("--address"), PrivateBus::address()});
    if (!process_.waitForStarted(5000)) {
        *error = QStringLiteral("dbus-monitor does not start");
        return false;
    }
    // Watching has begun once a signal sent now shows up.
    QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        sendSentinel();
        process_.waitForReadyRead(100);
        parse();
        const bool ready = std::any_of(seen_.cbegin(), seen_.cend(),
                                       [](const SeenSignal& s) { return s.interface == sentinelInterface; });
        if (ready) {
            // Let the remaining pings arrive, then forget them.
            waitFor({}, 0, 200);
            seen_.clear();
            return true;
        }
    }
    *error = QStringLiteral("dbus-monitor shows nothing");
    return false;
}

void SignalMonitor::parse() {
    buffer_ += process_.readAllStandardOutput();
    static const QRegularExpression header(
        QStringLiteral("^signal .* path=([^;]*); interface=([^;]*); member=(\\S+)"));
    qsizetype end;
    while ((end = buffer_.indexOf('\n')) >= 0) {
        const QString line = QString::fromUtf8(buffer_.left(end));
        buffer_.remove(0, end + 1);
        if (line.startsWith(QStringLiteral("   "))) {
            if (inSignal_ && !seen_.isEmpty()) ++seen_.back().argumentLines;
            continue;
        }
        const auto match = header.match(line);
        inSignal_ = match.hasMatch();
        if (inSignal_) seen_.append({match.captured(1), match.captured(2), match.captured(3), 0});
    }
}

QList<SeenSignal> SignalMonitor::waitFor(const QStringList& interfaces, int count, int timeoutMs) {
    auto matching = [&] {
        QList<SeenSignal> result;
        for (const SeenSignal& s : seen_)
            if (interfaces.contains(s.interface)) result.append(s);
        return result;
    };
    // A sentinel sent after the posts arrives after them: once it is seen, all of them are.
    sendSentinel();
    QDeadlineTimer deadline(timeoutMs);
    auto sentinelSeen = [&] {
        return std::any_of(seen_.cbegin(), seen_.cend(),
                           [](const SeenSignal& s) { return s.interface == sentinelInterface; });
    };
    while (!(sentinelSeen() && matching().size() >= count) && !deadline.hasExpired()) {
        process_.waitForReadyRead(50);
        parse();
    }
    QList<SeenSignal> result = matching();
    seen_.clear();
    return result;
}

void SessionBusTest::SetUp() {
    if (const QString missing = missingProgram({QStringLiteral("dbus-daemon")}); !missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (./dev test installs it)";
    QString error;
    ASSERT_TRUE(PrivateBus::start(&error)) << error.toStdString();
}

void SecretServiceTest::SetUp() {
    SessionBusTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    const QString missing =
        missingProgram({QStringLiteral("gnome-keyring-daemon"), QStringLiteral("secret-tool")});
    if (!missing.isEmpty())
        GTEST_SKIP() << missing.toStdString() << " is not installed (./dev test installs it)";
    QString error;
    ASSERT_TRUE(secretService.start(&error)) << error.toStdString();
}

void SecretServiceTest::TearDown() {
    secretService.stop();
}

} // namespace testsupport
