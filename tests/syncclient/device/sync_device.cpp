// One device of the two-process sync test, on the real modules: its library file, the Secret
// Service of its own session (gnome-keyring) for every key, its signing key from the device
// store, the sync client and one engine pass against the stand-in service.
//
//   sync_device <service base> <account> <folder> join|approve|code|redeem <code>|add <title> [count]|
//               rename <old> <new>|sync|sync-killed <k>|remove-others|rotate
// Prints one line: what happened, or "problem: <text>" (exit 1). "sync-killed <k>" is a pass that
// kills itself (SIGKILL) just before the k-th commit of its library after the pull answered.
#include "../../meetingsync/SyncFixtures.h"
#include "MeetingSync/MeetingSync.h"
#include "Sync/Client/SyncClient.h"
#include "Sync/SyncCrypto.h"
#include "Sync/SyncEngine.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

using namespace syncing;

namespace {

// Flushed at once, because output to a pipe is block-buffered and a process ended by SIGKILL loses
// whatever is still in the buffer.
void say(const QString& line) {
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// State of the planned kill, shared by main, the channel and the commit hook. Counting starts at
// 1, so 0 never matches; an argument that is no number also becomes 0.
int killAt = 0;  // 0: never
bool armed = false;
int commits = 0;

// SQLite calls this before a commit takes effect, and returning 0 lets the commit go on. With
// killAt 2, the first commit after the pull lands and the second call raises SIGKILL, so that
// transaction never reaches the library.
int beforeCommit(void*) {
    if (armed && ++commits == killAt) std::raise(SIGKILL);
    return 0;
}

// The client as the engine's channel; arms the kill once the pull has answered.
class ArmingChannel : public SyncChannel {
public:
    explicit ArmingChannel(std::shared_ptr<SyncClient> client) : client_(std::move(client)) {}
    QString rid(const QString& collection, const QString& uuid) override { return client_->rid(collection, uuid); }
    PushAnswer push(const std::map<QString, LWWRecord>& records) override { return client_->push(records); }
    PullAnswer pull() override {
        PullAnswer answer = client_->pull();
        // Set only after the pull has returned: commits made before or during it are not counted,
        // and a pull that throws leaves the kill unarmed.
        armed = true;
        return answer;
    }
    void commitPull(const QString& position) override { client_->commitPull(position); }

private:
    std::shared_ptr<SyncClient> client_;
};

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
    // At most six characters, so left(6) keeps it whole: a hash of 1234567 gives "d34567".
    // Different folders usually get different nodes, though two can fall on the same number.
    const QString node = QStringLiteral("d") + QString::number(qHash(folder) % 100000);
    // One clock for both the client and the stores below, so their stamps come from the same
    // source.
    auto clock = meetingsync::MeetingSync::makeClock(*db, node.left(6));
    // Declared before the client, whose send function uses it, and therefore destroyed after it.
    zenthaccess::NetworkTransport transport;
    auto device = zenthaccess::ZenthDevice::shared();
    auto client = std::make_shared<SyncClient>(
        [token] { return std::optional<QString>(token); }, [device] { return device->identity(); },
        std::make_shared<KeychainSyncSecretStore>(), base, SyncClient::blockingSend(transport.sender(), &transport),
        node.left(6), QStringLiteral("app.test"), support::Clock::system(), folder, clock);
    client->setSequenceFolder(folder);
    try {
        if (command == QLatin1String("join")) {
            // The test takes everything after the first space as the join code, so the state must
            // stay a single word.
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
            // "add Meeting 300" makes "Meeting 0" to "Meeting 299"; a count of 1 keeps the title
            // without a number.
            const int count = args.size() > 6 ? args[6].toInt() : 1;
            for (int i = 0; i < count; ++i)
                syncfixtures::addMeeting(*db, count == 1 ? argument : argument + QStringLiteral(" %1").arg(i));
            say(QStringLiteral("added"));
        } else if (command == QLatin1String("rename")) {
            // The new title is bound first because SET comes before WHERE. Every meeting with the
            // old title changes, and "renamed" is printed even when none matches.
            syncfixtures::exec(*db, QStringLiteral("UPDATE meeting SET title = ? WHERE title = ?"),
                               sql::args(args.value(6), argument));
            say(QStringLiteral("renamed"));
        } else if (command == QLatin1String("remove-others")) {
            // Skips this device and those still pending. The epoch is read after the last removal,
            // so it includes each rotation.
            for (const SyncDevice& other : client->devices())
                if (other.id != client->deviceId() && other.state == QLatin1String("active")) client->remove(other.id);
            say(QStringLiteral("epoch %1").arg(client->current()->epoch));
        } else if (command == QLatin1String("sync") || command == QLatin1String("sync-killed")) {
            // A device approved since its join gets its keys here; one still unapproved throws,
            // which ends as the problem line and exit 1.
            if (!client->isReady()) client->loadKeys();
            std::shared_ptr<SyncChannel> channel = client;
            if (command == QLatin1String("sync-killed")) {
                killAt = argument.toInt();
                // A commit hook belongs to one connection, so it is set on the writer. The write
                // that installs it may itself commit, which does no harm while unarmed.
                db->writer().write([](sql::Connection& c) { sqlite3_commit_hook(c.handle(), beforeCommit, nullptr); });
                channel = std::make_shared<ArmingChannel>(client);
            }
            SyncEngine engine(channel,
                              meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), false,
                                                               [client] { return client->spaceMark(); }),
                              folder + QStringLiteral("/parked.json"));
            const SyncEngine::Report report = engine.syncNow();
            // The tests match this line by its words and their order, such as "sent 0 received 0
            // waiting 0" and a closing "epoch 4".
            say(QStringLiteral("sent %1 received %2 waiting %3 epoch %4")
                    .arg(report.sent)
                    .arg(report.received)
                    .arg(report.waiting)
                    .arg(client->current()->epoch));
        } else {
            return 2;
        }
    } catch (const support::Error& error) {
        // The tests compare this text and the exit code, so a refusal is told apart from the 2 of
        // a wrong call.
        say(QStringLiteral("problem: ") + error.description());
        return 1;
    }
    return 0;
}
