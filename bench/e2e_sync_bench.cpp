// End-to-end encrypted sync of library_bench's library to a second device through the sync
// service's stand-in on 127.0.0.1 (tests/sync/sync_service.py): the first full sync (push from
// the first device, pull and apply on the second: time, peak memory of this process), one edit
// end to end, bytes on the wire against the library file, the size of the sequence map and of
// the record cache. Wall times of one run each; the machine may be shared.
//
//   e2e_sync_bench [--meetings=10000]
#include "GeneratedLibrary.h"
#include "MeetingSync/MeetingSync.h"
#include "Sync/Client/SyncClient.h"
#include "Sync/SyncCrypto.h"
#include "Sync/SyncEngine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <cstdio>
#include <sys/resource.h>

namespace {

using namespace syncing;

// Starts the service as a child process and sets up two devices in this process, each with its own
// database, clock, secret store and identity. The first device pushes a copied library and the
// second pulls it into an empty database; then one changed title takes the same way. The setup has
// a fixed order: the service's port is needed for the clients, both join, the first approves the
// second, and the second loads its keys before its engine syncs. Both clients send through one
// wrapper that adds the body sizes to a shared counter, which is set to zero before each measured
// exchange.
double seconds(QElapsedTimer& timer) {
    return double(timer.nsecsElapsed()) / 1e9;
}

// Linux gives ru_maxrss in KiB, so 512000 becomes 500 MiB. It is the highest value since the
// process started and never falls; the service's own process is not in it.
long peakMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int meetings = 10000;
    for (const QString& argument : app.arguments().mid(1))
        if (argument.startsWith(QLatin1String("--meetings="))) meetings = argument.mid(11).toInt();

    QTemporaryDir dir;
    QProcess service;
    service.setProgram(QStringLiteral("/usr/bin/python3"));
    service.setArguments({QStringLiteral(VESKARA_SOURCE_DIR "/tests/sync/sync_service.py"), dir.filePath("ca.pem")});
    // The service's errors appear on this program's stderr, while its stdout stays readable for
    // the port line.
    service.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SYNC_SERVICE_QUIET"), QStringLiteral("1"));
    service.setProcessEnvironment(env);
    service.start();
    int port = 0;
    // Waits up to 30 seconds for output each time and reads one line: "PORT 40123" gives 40123. If
    // the service ends or stays silent, the port remains 0 and the program gives up.
    while (!port && service.waitForReadyRead(30000)) {
        const QByteArray line = service.readLine().trimmed();
        if (line.startsWith("PORT ")) port = line.mid(5).toInt();
    }
    if (!port) return 1;
    const QUrl base(QStringLiteral("http://127.0.0.1:%1").arg(port));
    // Both clients present this same token; what tells them apart is their identity and node name.
    const QString token =
        SyncCrypto::encode(QJsonDocument(QJsonObject{{"lid", "bench"}}).toJson(QJsonDocument::Compact)) + ".sig";

    zenthaccess::NetworkTransport transport;
    std::atomic<qint64> wire{0};
    const SyncClient::Send counted = [inner = SyncClient::blockingSend(transport.sender(), &transport),
                                      &wire](const zenthaccess::HttpRequest& request) {
        const auto outcome = inner(request);
        // Only bodies are counted, without headers or URLs. A failed request adds what it sent but
        // no answer.
        wire += request.body.value_or(QByteArray()).size() + (outcome.ok() ? outcome.value().data.size() : 0);
        return outcome;
    };
    auto makeClient = [&](std::shared_ptr<MemorySyncSecretStore> secrets, std::shared_ptr<SyncClock> clock,
                          const QString& node) {
        // Generated once per client and captured by value, so every call of the callback returns
        // the same identity.
        const auto identity = zenthaccess::DeviceIdentity::generate();
        return std::make_shared<SyncClient>([token] { return std::optional<QString>(token); },
                                            [identity] { return identity; }, secrets, base, counted, node,
                                            QStringLiteral("bench"), support::Clock::system(), node, clock);
    };

    const QString source = bench::generatedLibrary(meetings);
    const QString pathA = dir.filePath("a.sqlite");
    // The later edit changes this copy, so the generated library stays as it is for the next run.
    QFile::copy(source, pathA);
    // A copied file takes over the permissions of its source, and this one has to be writable.
    QFile::setPermissions(pathA, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto dbA = storage::AppDatabase::open(pathA);
    auto dbB = storage::AppDatabase::open(dir.filePath("b.sqlite"));
    // Each clock goes to both the device's client and its stores, so the two share one clock.
    auto clockA = meetingsync::MeetingSync::makeClock(*dbA, "BENCHA");
    auto clockB = meetingsync::MeetingSync::makeClock(*dbB, "BENCHB");
    auto secretsA = std::make_shared<MemorySyncSecretStore>();
    auto secretsB = std::make_shared<MemorySyncSecretStore>();
    auto a = makeClient(secretsA, clockA, "BENCHA");
    auto b = makeClient(secretsB, clockB, "BENCHB");
    a->join("linux");
    b->join("linux");
    // The list is fetched after both have joined, so the second device is in it. Its own code is
    // passed along with the approval.
    for (const SyncDevice& device : a->devices())
        if (device.state == QLatin1String("pending")) a->approve(device, b->ownCode());
    b->loadKeys();
    SyncEngine engineA(a, meetingsync::MeetingSync::stores(dbA, meetingsync::MeetingSync::tickFrom(clockA), false));
    SyncEngine engineB(b, meetingsync::MeetingSync::stores(dbB, meetingsync::MeetingSync::tickFrom(clockB), false));

    const qint64 libraryBytes = QFileInfo(pathA).size();
    // Drops the traffic of joining and approving from the count.
    wire = 0;
    QElapsedTimer timer;
    timer.start();
    const auto pushed = engineA.syncNow();
    const double pushSeconds = seconds(timer);
    timer.restart();
    const auto pulled = engineB.syncNow();
    const double pullSeconds = seconds(timer);
    std::printf("first full sync of %d meetings: push %.1f s (%lld records), pull and apply %.1f s (%lld records, "
                "%lld waiting); peak memory of both devices in this process %ld MiB\n",
                meetings, pushSeconds, qlonglong(pushed.sent), pullSeconds, qlonglong(pulled.received),
                qlonglong(pulled.waiting), peakMiB());
    std::printf("bytes on the wire %.1f MiB against the library file %.1f MiB\n", wire / 1048576.0,
                libraryBytes / 1048576.0);
    std::printf("sequence map in the secret store: %.1f KiB; record cache: %zu records\n",
                secretsB->values().value(b->account("seqs")).size() / 1024.0, b->cachedRecords());

    // Plain SQL on the first device's database, changing the meeting with the highest rowid.
    dbA->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("UPDATE meeting SET title = title || ' (bearbeitet)' WHERE rowid = (SELECT max(rowid) FROM meeting)"));
    });
    wire = 0;
    timer.restart();
    engineA.syncNow();
    const auto edit = engineB.syncNow();
    std::printf("one edit end to end (push, then pull and apply): %.3f s, %lld record, %lld bytes on the wire\n",
                seconds(timer), qlonglong(edit.received), qlonglong(wire.load()));
    // Closes the service's stdin and gives it five seconds to end; if it is still running then,
    // QProcess kills it on destruction.
    service.closeWriteChannel();
    service.waitForFinished(5000);
    return 0;
}
