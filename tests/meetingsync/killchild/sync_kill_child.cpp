// One sync pass of one device whose library files are in a folder, killed with SIGKILL at a chosen
// commit of its library: just before it lands or just after.
//
//   sync_kill_child <folder> <node> <commit number> <before|after>
#include "../FileChannel.h"
#include "MeetingSync/MeetingSync.h"
#include "Sql/Connection.h"
#include "Sync/SyncEngine.h"

#include <QCoreApplication>
#include <csignal>
#include <cstdio>
#include <sqlite3.h>

namespace {

int commits = 0;
int killAt = 0;
bool killBefore = true;

int beforeCommit(void*) {
    if (killBefore && ++commits == killAt) std::raise(SIGKILL);
    return 0;
}

int afterCommit(void*, sqlite3*, const char*, int) {
    if (!killBefore && ++commits == killAt) std::raise(SIGKILL);
    return SQLITE_OK;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 5) return 2;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QString node = QString::fromLocal8Bit(argv[2]);
    const int chosen = std::atoi(argv[3]);
    killBefore = std::strcmp(argv[4], "before") == 0;
    auto db = storage::AppDatabase::open(folder + QStringLiteral("/library.sqlite"));
    // Every library write of the pass goes through the writer's one connection.
    db->writer().write([](sql::Connection& c) {
        sqlite3_commit_hook(c.handle(), beforeCommit, nullptr);
        sqlite3_wal_hook(c.handle(), afterCommit, nullptr);
    });
    commits = 0; // armed only now: the hooks' own transaction does not count
    killAt = chosen;
    auto channel = std::make_shared<syncfixtures::FileChannel>(folder + QStringLiteral("/../service.json"),
                                                               folder + QStringLiteral("/channel.json"));
    auto clock = meetingsync::MeetingSync::makeClock(*db, node);
    syncing::SyncEngine engine(channel, meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), true),
                               folder + QStringLiteral("/parked.json"));
    engine.syncNow();
    std::printf("%d\n", commits);
    return 0;
}
