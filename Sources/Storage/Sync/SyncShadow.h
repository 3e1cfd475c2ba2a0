#pragma once

#include "Sql/DatabaseWriter.h"
#include "Storage/Sync/SyncTable.h"

#include <QHash>
#include <QString>
#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace storage {

// Change tracking of the synchronised tables against the table "syncShadow", which keeps for
// every field of every synchronised row the hash of its last known value, the stamp of its last
// known write and whether a local change waits to be sent ("_deleted" is a row's tombstone).
// Which rows were written since the last look is noted per connection (SyncTracking.h).
// Operations that take a writer run one transaction of their own; those that take a connection
// run inside the caller's. Database errors of the access layer are passed on unchanged and roll
// back everything the transaction did.
struct SyncShadow {
    struct ShadowState {
        QString hash;
        QString stamp;
        bool pending = false;
        bool operator==(const ShadowState&) const = default;
    };
    using RowShadow = std::map<QString, ShadowState>;
    using Rows = std::map<QString, SyncValues>;

    // Which rows a collection of pending changes reads: those written since the last
    // collection of the table on the same connection (the whole table the first time, and
    // whenever another connection committed meanwhile), or every row. Both give the same result.
    enum class ScanMode { touched, whole };
    struct Scan {
        bool full = false;       // every row of the table was read
        std::size_t rowsRead = 0; // synchronised rows read
    };

    static void createTable(sql::Connection& db);

    // The changes that wait to be sent, by row id. One write: fields whose hash differs from
    // the shadow's get a fresh stamp above their recorded one and become pending; a row gone
    // from its table gets a pending tombstone above its fields' stamps (a row that only left the
    // table's filter keeps its shadow and is not deleted elsewhere); a row that comes back after
    // its tombstone gets its fields stamped above the tombstone. `report`, when given, tells how
    // much was read.
    static std::map<QString, SyncEntry> pending(const SyncTable& table, sql::DatabaseWriter& writer,
                                                const SyncTick& tick, ScanMode mode = ScanMode::touched,
                                                Scan* report = nullptr);
    static std::map<QString, SyncEntry> pending(const SyncTable& table, sql::Connection& db, const SyncTick& tick,
                                                ScanMode mode = ScanMode::touched, Scan* report = nullptr);
    // Binds the table's sent marks to `space` (a keyed tag of the sync space and its key epoch):
    // when they were made for another space, or for none, every row of the table waits to be sent
    // again, and true is returned. A space that never received the library gets all of it.
    static bool bindSpace(const QString& collection, const QString& space, sql::Connection& db);
    // Clears the pending marks of those rows (the tombstone too). One write.
    static void markSent(const QString& collection, const QStringList& uuids, sql::DatabaseWriter& writer);
    // The row with the stamps the shadow knows; nothing when neither row nor shadow exists. One read.
    static std::optional<SyncEntry> local(const SyncTable& table, const QString& uuid, sql::DatabaseWriter& writer);
    static std::optional<SyncEntry> local(const SyncTable& table, const QString& uuid, sql::Connection& db);
    // The same for a row of a link table, found through `index`. A link the shadow does not know
    // reads as nothing even while the row is there: it was never collected, so each of its
    // fields would carry no stamp and lose every merge anyway. A known one missing from the index
    // (added since it was read) reads the table's ids again, once.
    static std::optional<SyncEntry> localLink(const SyncTable& table, const QString& uuid, SyncLinkIndex& index,
                                              sql::Connection& db);
    // Removes every shadow row of those ids.
    static void forget(const QString& collection, const QStringList& uuids, sql::Connection& db);
    // The synchronised rows of the table by id text (local-only columns left out), only the one
    // row when `only` is given. Throws SyncDecodingError when a transcript has no JSON form.
    static Rows syncRows(const SyncTable& table, sql::Connection& db, const std::optional<QString>& only = {});
    static std::map<QString, RowShadow> shadow(const QString& collection, const std::optional<QString>& uuid,
                                               sql::Connection& db);
    static RowShadow shadow(const QString& collection, const QString& uuid, sql::Connection& db);
    // Inserts or replaces one shadow row.
    static void record(sql::Connection& db, const QString& collection, const QString& uuid, const QString& field,
                       const ShadowState& state);
    // The greatest stamp the shadow holds (a clock starts above it), nothing when it is empty.
    static std::optional<QString> highestStamp(sql::DatabaseWriter& writer);

    // The segments of one meeting as the compact JSON text the transcript field carries:
    // rows by startMs, then id; members of each object by name. Nothing without segments.
    static std::optional<QString> transcriptText(sql::Connection& db, const QUuid& meetingId);

    // The pending step over the rows read and the shadow of the same ids (or of all of them).
    static std::map<QString, SyncEntry> collect(const SyncTable& table, sql::Connection& db, const SyncTick& tick,
                                                const Rows& rows, std::map<QString, RowShadow>& shadows);

    // ---- Applying remote entries (SyncApply.cpp) ----
    // Writes a merged entry into the library and records its fields as known and sent. False,
    // with nothing written, while a row it refers to is missing or it names a column the local
    // table lacks; true when written or when nothing can ever be written for it. A field changed
    // here since the pass collected the table keeps its local value and becomes pending with a
    // fresh stamp above the incoming one. Throws database errors (the writer form rolls back).
    static bool apply(const SyncTable& table, const QString& uuid, const SyncEntry& entry, bool isDeleted,
                      const SyncTick& tick, sql::DatabaseWriter& writer);
    static bool apply(const SyncTable& table, const QString& uuid, const SyncEntry& entry, bool isDeleted,
                      const SyncTick& tick, sql::Connection& db);
    static void deleteRow(const SyncTable& table, const QString& uuid, const SyncValues& fields, sql::Connection& db);
    class ApplyGroup;
    // Reads received transcripts' segments (the "segments" texts) on a thread of its own, in the
    // order given, while a group writes the ones before: reading a transcript is a good part of
    // its apply, and the writer is held that much less. An apply takes the read of
    // its text when it is the same string (the same characters in memory), else reads it itself;
    // the reads it is done with are freed on that thread too.
    class SegmentsAhead {
    public:
        explicit SegmentsAhead(std::vector<QString> texts);
        ~SegmentsAhead();
        SegmentsAhead(const SegmentsAhead&) = delete;
        SegmentsAhead& operator=(const SegmentsAhead&) = delete;
        struct State;

    private:
        friend class ApplyGroup;
        std::unique_ptr<State> state_; // its thread ends before it goes
    };
    // While it lives, the applies on this thread run in one transaction without schema changes:
    // what they read of the tables' columns is kept.
    class ApplyGroup {
    public:
        // `ahead`: the group's transcripts as read beside it, taken by the applies of the same texts.
        explicit ApplyGroup(SegmentsAhead* ahead = nullptr);
        ~ApplyGroup();
        ApplyGroup(const ApplyGroup&) = delete;
        ApplyGroup& operator=(const ApplyGroup&) = delete;

    private:
        QHash<QString, QHash<QString, QString>> columns_;
        QHash<QString, QHash<QString, QString>>* outer_;
        SegmentsAhead::State* outerAhead_;
    };
    // Inside the caller's write: from now on segments written are noted instead of entering the
    // full-text index one by one, until indexDeferredSegments adds them all in one statement and
    // ends the deferral. A write that defers must index before it commits; a rollback undoes both.
    static void deferSegmentIndex(sql::Connection& db);
    static void indexDeferredSegments(sql::Connection& db);
    // Inserts the row or updates it in place; `key` columns come from the local table's columns.
    static void upsert(const QString& table, const std::map<QString, sql::Value>& key, const SyncValues& values,
                       sql::Connection& db);
};

} // namespace storage
