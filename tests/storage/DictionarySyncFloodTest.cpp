#include "Platform/CrossProcessObserver.h"
#include "SessionServices.h"
#include "Storage/Database/KeltoIDs.h"
#include "Storage/Dictionary/DictionarySync.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <atomic>
#include <memory>
#include <gtest/gtest.h>

namespace {

using storage::DictionarySync;
using storage::SharedDictionary;

constexpr int floodSignals = 200;

// The id of the bus a connection is on; empty when it is on none.
QString floodBusId(const QDBusConnection& bus) {
    if (!bus.isConnected()) return {};
    const QDBusMessage reply = bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
    return reply.arguments().value(0).toString();
}

QStringList floodNames() {
    return storage::KeltoIDs::notificationNames(QString::fromLatin1(SharedDictionary::changed));
}

// The sync on a private session bus. The bus starts before anything here touches D-Bus: Qt keeps
// the first session connection of the process, so a file or sync made earlier would listen on
// whatever bus the environment named, and hear nothing of the flood.
class DictionarySyncFloodTest : public testsupport::SessionBusTest {
protected:
    void SetUp() override {
        SessionBusTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (const QString missing = testsupport::missingProgram({QStringLiteral("dbus-send")}); !missing.isEmpty())
            GTEST_SKIP() << missing.toStdString() << " is not installed";
        // Run with other tests in one process, the session connection may have been made earlier.
        const QString privateBus = floodBusId(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("floodProbe")));
        QDBusConnection::disconnectFromBus(QStringLiteral("floodProbe"));
        if (privateBus.isEmpty() || floodBusId(QDBusConnection::sessionBus()) != privateBus)
            GTEST_SKIP() << "this process joined another session bus before the private one started; "
                            "run the test on its own (as ctest does)";
        shared = SharedDictionary::open(dir.file(QStringLiteral("dictionary.sqlite")));
        ASSERT_TRUE(shared);
        DictionarySync::Local local;
        local.terms = [] { return QList<storage::DictionaryTerm>{}; };
        local.save = [](const storage::DictionaryTerm&) {};
        local.remove = [](const QUuid&) {};
        // Every pull that gets through reads the filler words exactly once.
        local.fillers = [this] {
            ++pulls;
            return QStringList{};
        };
        local.setFillers = [](const QStringList&) {};
        sync = std::make_unique<DictionarySync>(*shared, local, clock);
    }

    testsupport::TempDir dir;
    support::ManualClock clock;
    std::unique_ptr<SharedDictionary> shared;
    std::unique_ptr<DictionarySync> sync;
    int pulls = 0;
};

// Anyone on the bus can send "dictionaryChanged" as often as they like. The signals are sent by
// another process (dbus-send) while this thread takes no events, and counted on a connection of
// their own in a thread of their own, so that all of them are waiting when this thread looks:
// exactly the case of signals arriving while a pull is queued. Without the join every signal
// would cost a pull of its own.
TEST_F(DictionarySyncFloodTest, ASignalDuringAPendingPullJoinsIt) {
    platform::CrossProcessObserver heard(floodNames());
    int heardHere = 0;
    QObject::connect(&heard, &platform::CrossProcessObserver::notified, [&heardHere] { ++heardHere; });

    QThread counting;
    std::atomic<int> counted{0};
    auto* counter = new platform::CrossProcessObserver(
        floodNames(), QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("floodCounter")));
    QObject::connect(counter, &platform::CrossProcessObserver::notified, counter, [&counted] { ++counted; },
                     Qt::DirectConnection);
    counter->moveToThread(&counting);
    QObject::connect(&counting, &QThread::finished, counter, &QObject::deleteLater);
    counting.start();
    // Ended however the test ends, also on a failed assertion.
    const std::unique_ptr<QThread, void (*)(QThread*)> stopCounting(&counting, [](QThread* thread) {
        thread->quit();
        thread->wait();
    });

    sync->start();
    ASSERT_EQ(pulls, 1) << "the first pull of start()";

    const QString flood = QStringLiteral(
        "i=0; while [ $i -lt %1 ]; do dbus-send --session --type=signal /app/kelto/shared "
        "app.kelto.shared.dictionaryChanged || exit 1; i=$((i+1)); done").arg(floodSignals);
    ASSERT_EQ(QProcess::execute(QStringLiteral("sh"), {QStringLiteral("-c"), flood}), 0);
    QElapsedTimer waited;
    waited.start();
    while (counted < floodSignals && waited.elapsed() < 30'000)
        QThread::msleep(10);
    ASSERT_EQ(counted, floodSignals) << "the bus delivered the flood";
    QThread::msleep(200); // this connection's copies, read by the same bus thread

    while ((heardHere < floodSignals || pulls == 1) && waited.elapsed() < 40'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents();

    EXPECT_EQ(heardHere, floodSignals);
    EXPECT_GE(pulls - 1, 1) << "the flood was heard";
    // On a busy machine this connection's copies still come in bursts after the wait above, each
    // burst at most one pull; without the join every signal is a pull of its own.
    EXPECT_LE(pulls - 1, floodSignals / 4) << "signals while a pull is queued join it";
}

} // namespace
