#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/Sync/SyncShadow.h"
#include "Storage/Sync/SyncTable.h"
#include "Support/Clock.h"
#include "Sync/SyncStore.h"

#include <memory>

namespace meetingsync {

// One synchronised table behind the sync pass's store contract. Every operation is one
// transaction of the library's writer, except inside applyGroup, where the group's applies share
// one; none throws (a failure reads as nothing, or false).
class TableStore final : public syncing::SyncStore {
public:
    // The sync space the pending rows go to (see SyncShadow::bindSpace); nothing while unknown.
    using Space = std::function<std::optional<QString>()>;

    TableStore(std::shared_ptr<storage::AppDatabase> database, storage::SyncTable table, qint64 order,
               storage::SyncTick tick, const support::Clock& clock = support::Clock::system(), Space space = {});

    const storage::SyncTable& table() const { return table_; }

    // Entry to record: ints and reals as numbers, texts as strings, blobs as {"b64": ...}.
    static syncing::LWWRecord record(const storage::SyncEntry& entry);
    // Record to entry: whole numbers below 2^53 as ints, "b64" objects as blobs, the rest null.
    static storage::SyncEntry entry(const syncing::LWWRecord& record);

    QString collection() const override { return table_.collection; }
    qint64 order() const override { return order_; }
    qint64 schema() const override;
    std::map<QString, syncing::LWWRecord> pendingChanges() override;
    void markSent(const QStringList& uuids) override;
    std::optional<syncing::LWWRecord> localRecord(const QString& uuid) override;
    // Writes the merged row and, for a meeting, keeps the losing notes and summary, all in one
    // transaction: after a crash the merge is either wholly there or offered again.
    bool apply(const QString& uuid, const syncing::LWWRecord& record, const syncing::LWWRecord::Fields& losers) override;
    // One write transaction for the whole group. When an apply in it fails, the group is rolled
    // back and run again with a savepoint for each apply, so that a failing one is undone alone
    // and the rest commit together.
    bool applyGroup(const std::function<void()>& applies) override;
    // Received transcripts' segments are read on a thread of their own while the group writes.
    void beforeGroup(const std::vector<const syncing::LWWRecord*>& records) override;
    // A transcript takes milliseconds to write (its segments and their search index): fewer of
    // them per group, and a long one counts as several, so that the writer is not held for seconds.
    std::size_t groupLimit() const override;
    std::size_t groupWeight(const syncing::LWWRecord& record) const override;

private:
    bool applyInGroup(const std::function<bool(sql::Connection&)>& write);

    std::shared_ptr<storage::AppDatabase> database_;
    storage::SyncTable table_;
    qint64 order_;
    storage::SyncTick tick_;
    const support::Clock& clock_;
    Space space_;
    // Link rows by id, read afresh at each pass (pendingChanges starts one).
    storage::SyncLinkIndex links_;
    // The writer's connection while a group runs, else nothing.
    sql::Connection* group_ = nullptr;
    // A failure inside the group ended its transaction: nothing more is written in it.
    bool groupBroken_ = false;
    // The run has a savepoint for each apply; without, the first apply that fails abandons it.
    bool savepoints_ = false;
    bool groupAbandoned_ = false;
    // Inside a group, the row localRecord read last, for the apply of the same row after it.
    struct LastLocal {
        QString uuid;
        std::optional<syncing::LWWRecord> record;
    };
    std::optional<LastLocal> lastLocal_;
    // The next group's transcripts, read aside (see beforeGroup); gone when the group is over.
    std::unique_ptr<storage::SyncShadow::SegmentsAhead> ahead_;
};

} // namespace meetingsync
