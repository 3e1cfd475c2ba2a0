#include "MeetingSync/MeetingSync.h"
#include "SyncFixtures.h"
#include "Sync/SyncEngine.h"

#include <gtest/gtest.h>

using namespace syncfixtures;

namespace {

// Takes every pushed record; a pull hands out everything pushed since the last pull.
class RelayChannel : public syncing::SyncChannel {
public:
    QString rid(const QString& collection, const QString& uuid) override { return collection + QLatin1Char('.') + uuid; }
    PushAnswer push(const std::map<QString, syncing::LWWRecord>& records) override {
        PushAnswer answer;
        for (const auto& [rid, record] : records) {
            answer.accepted.insert(rid);
            (*outbox)[rid] = record;
        }
        return answer;
    }
    PullAnswer pull() override {
        PullAnswer answer;
        for (auto& [rid, record] : std::exchange(*inbox, {}))
            answer.changes.push_back({rid, std::move(record)});
        answer.position = QStringLiteral("1");
        return answer;
    }
    void commitPull(const QString&) override {}

    std::shared_ptr<std::map<QString, syncing::LWWRecord>> outbox, inbox;
};

struct Device {
    explicit Device(const QString& node) : db(storage::AppDatabase::inMemory()) {
        clock = meetingsync::MeetingSync::makeClock(*db, node);
        channel = std::make_shared<RelayChannel>();
        engine = std::make_unique<syncing::SyncEngine>(
            channel, meetingsync::MeetingSync::stores(db, meetingsync::MeetingSync::tickFrom(clock), true));
    }
    QStringList texts(const QUuid& meeting) {
        return db->writer().read([&](sql::Connection& c) {
            QStringList out;
            c.query(QStringLiteral("SELECT text FROM segment WHERE meetingId = ? ORDER BY startMs"), sql::args(meeting),
                    [&](const sql::Row& row) { out << row.get<QString>(0); });
            return out;
        });
    }
    std::shared_ptr<storage::AppDatabase> db;
    std::shared_ptr<syncing::SyncClock> clock;
    std::shared_ptr<RelayChannel> channel;
    std::unique_ptr<syncing::SyncEngine> engine;
};

} // namespace

// Received records land a group per transaction, not a commit each (that made applying a library
// many times slower than sending it). A record that fails after it wrote part of itself is undone
// alone: the rest of its group lands, its row keeps what it had, and it waits to be offered again.
TEST(GroupedApply, ReceivedRecordsLandInGroupsAndAFailingOneIsUndoneAlone) {
    Device a(QStringLiteral("AAAAAA")), b(QStringLiteral("BBBBBB"));
    auto toB = std::make_shared<std::map<QString, syncing::LWWRecord>>();
    a.channel->outbox = toB;
    a.channel->inbox = std::make_shared<std::map<QString, syncing::LWWRecord>>();
    b.channel->inbox = toB;
    b.channel->outbox = std::make_shared<std::map<QString, syncing::LWWRecord>>();

    const int count = 300;
    std::vector<QUuid> meetings;
    for (int i = 0; i < count; ++i) {
        meetings.push_back(addMeeting(*a.db, QStringLiteral("Runde %1").arg(i)));
        addSegment(*a.db, meetings.back(), 0, QStringLiteral("Eins %1").arg(i));
        addSegment(*a.db, meetings.back(), 1000, QStringLiteral("Zwei %1").arg(i));
    }
    const QUuid broken = meetings[count / 2];
    a.engine->syncNow();

    int commits = 0;
    const auto observation = b.db->observeSyncedChanges([&] { ++commits; });
    const auto first = b.engine->syncNow();
    EXPECT_EQ(first.waiting, 0);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1").arg(count / 2), QStringLiteral("Zwei %1").arg(count / 2)}));
    // Two records per meeting: a commit per record would be 600.
    EXPECT_LE(commits, first.received / 10) << "commits for " << first.received << " records";

    // Every transcript changes; on B one of them fails while its new segments are written, after
    // its old ones were deleted.
    exec(*b.db, QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON segment WHEN NEW.text LIKE '%Fehler%' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = text || ' neu'"));
    exec(*a.db, QStringLiteral("UPDATE segment SET text = 'Fehler' WHERE meetingId = ? AND startMs = 1000"), sql::args(broken));
    a.engine->syncNow();
    const auto second = b.engine->syncNow();
    EXPECT_EQ(second.waiting, 1);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1").arg(count / 2), QStringLiteral("Zwei %1").arg(count / 2)}))
        << "the failed record's delete was undone";
    for (int i : {0, count / 2 - 1, count / 2 + 1, count - 1})
        EXPECT_EQ(b.texts(meetings[std::size_t(i)]),
                  (QStringList{QStringLiteral("Eins %1 neu").arg(i), QStringLiteral("Zwei %1 neu").arg(i)}));

    // Once the record can be written, the waiting one lands.
    exec(*b.db, QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_EQ(b.engine->syncNow().waiting, 0);
    EXPECT_EQ(b.texts(broken), (QStringList{QStringLiteral("Eins %1 neu").arg(count / 2), QStringLiteral("Fehler")}));
}
