// One device of the two-process sync test, on the real modules: its library file, the Secret
// Service of its own session (gnome-keyring) for every key, its signing key from the device
// store, the sync client and one engine pass against the stand-in service.
//
//   sync_device <service base> <account> <folder> join|approve|code|redeem <code>|add <title>|
//               rename <old> <new>|sync|remove-others|rotate
// Prints one line: what happened, or "problem: <text>" (exit 1).
#include "../../meetingsync/SyncFixtures.h"
#include "MeetingSync/MeetingSync.h"
#include "Sync/Client/SyncClient.h"
#include "Sync/SyncCrypto.h"
#include "Sync/SyncEngine.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

using namespace syncing;

namespace {

void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 5) return 2;
    const QUrl base(args[1]);
    const QString lid = args[2];
    const QString folder = args[3];
    const QString command = args[4];
    const QString argument = args.value(5);
    const QString token =
        SyncCrypto::encode(QJsonDocument(QJsonObject{{"lid", lid}, {"t", "tok"}}).toJson(QJsonDocument::Compact)) +
        QStringLiteral(".sig");

    auto db = storage::AppDatabase::open(folder + QStringLiteral("/library.sqlite"));
    const QString node = QStringLiteral("d") + QString::number(qHash(folder) % 100000);
    auto clock = meetingsync::MeetingSync::makeClock(*db, node.left(6));
    zenthaccess::NetworkTransport transport;
    auto device = zenthaccess::ZenthDevice::shared();
    auto client = std::make_shared<SyncClient>(
        [token] { return std::optional<QString>(token); }, [device] { return device->identity(); },
        std::make_shared<KeychainSyncSecretStore>(), base, SyncClient::blockingSend(transport.sender(), &transport),
        node.left(6), QStringLiteral("app.test"), support::Clock::system(), folder, clock);
    client->setSequenceFolder(folder);
    try {
        if (command == QLatin1String("join")) {
            const auto state = client->join(QStringLiteral("linux"));
            say((state == SyncClient::JoinState::active ? QStringLiteral("active ") : QStringLiteral("pending ")) +
                client->ownCode());
        } else if (command == QLatin1String("approve")) {
            // argument: the join code the waiting device printed.
            int approved = 0;
            for (const SyncDevice& other : client->devices())
                if (other.state == QLatin1String("pending")) {
                    client->approve(other, argument);
                    ++approved;
                }
            say(QStringLiteral("approved %1").arg(approved));
        } else if (command == QLatin1String("code")) {
            say(client->newEmergencyCode());
        } else if (command == QLatin1String("redeem")) {
            client->join(argument, QStringLiteral("linux"));
            say(QStringLiteral("active"));
        } else if (command == QLatin1String("add")) {
            syncfixtures::addMeeting(*db, argument);
            say(QStringLiteral("added"));
        } else if (command == QLatin1String("rename")) {
            syncfixtures::exec(*db, QStringLiteral("UPDATE meeting SET title = ? WHERE title = ?"),
                               sql::args(args.value(6), argument));
            say(QStringLiteral("renamed"));
        } else if (command == QLatin1String("remove-others")) {
            for (const SyncDevice& other : client->devices())
                if (other.id != client->deviceId() && other.state == QLatin1String("active")) client->remove(other.id);
            say(QStringLiteral("epoch %1").arg(client->current()->epoch));
        } else if (command == QLatin1String("sync")) {
            if (!client->isReady()) client->loadKeys();
            SyncEngine engine(client,
                              meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), false,
                                                               [client] { return client->spaceMark(); }),
                              folder + QStringLiteral("/parked.json"));
            const SyncEngine::Report report = engine.syncNow();
            say(QStringLiteral("sent %1 received %2 waiting %3 epoch %4")
                    .arg(report.sent)
                    .arg(report.received)
                    .arg(report.waiting)
                    .arg(client->current()->epoch));
        } else {
            return 2;
        }
    } catch (const support::Error& error) {
        say(QStringLiteral("problem: ") + error.description());
        return 1;
    }
    return 0;
}
