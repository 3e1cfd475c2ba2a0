#include "MeetingSync/TableStore.h"

#include "Sql/Connection.h"
#include "Storage/Sync/SyncShadow.h"

#include <QLoggingCategory>
#include <cmath>

namespace meetingsync {

using storage::SyncScalar;
using syncing::JSONValue;

namespace {

Q_LOGGING_CATEGORY(tableStoreLog, "veskara.sync")

// The writer's page cache while a group is applied, as PRAGMA cache_size takes it: 128 MiB.
constexpr qint64 groupCacheKiB = -131072;
// The log's size in pages at which a group's commit copies it into the library: 128 MiB.
constexpr qint64 groupCheckpointPages = 32768;
// Received transcripts per group, each counted by the length of its segments in the record's
// form: one per 128 Ki characters begun (a meeting of about half an hour).
constexpr std::size_t transcriptsPerGroup = 128;
constexpr qsizetype transcriptCharacters = 1 << 17;

JSONValue jsonOf(const SyncScalar& value) {
    switch (value.kind) {
    case SyncScalar::Kind::integer:
        return JSONValue::fromNumber(double(value.integer));
    case SyncScalar::Kind::real:
        return JSONValue::fromNumber(value.real);
    case SyncScalar::Kind::text:
        return JSONValue::fromString(value.text);
    case SyncScalar::Kind::blob:
        return JSONValue::fromObject({{QStringLiteral("b64"), JSONValue::fromString(QString::fromLatin1(value.blob.toBase64()))}});
    case SyncScalar::Kind::null:
        break;
    }
    return {};
}

SyncScalar scalarOf(const JSONValue& value) {
    switch (value.kind()) {
    case JSONValue::Kind::boolean:
        return SyncScalar::fromInt(value.boolValue() ? 1 : 0);
    case JSONValue::Kind::number: {
        const double n = value.number();
        if (std::isfinite(n) && std::trunc(n) == n && std::fabs(n) < 9007199254740992.0) return SyncScalar::fromInt(qint64(n));
        return SyncScalar::fromReal(n);
    }
    case JSONValue::Kind::string:
        return SyncScalar::fromText(value.string());
    case JSONValue::Kind::object: {
        const auto b64 = value.object().find(QStringLiteral("b64"));
        if (b64 == value.object().end() || b64->second.kind() != JSONValue::Kind::string) return SyncScalar::null();
        const QByteArray text = b64->second.string().toLatin1();
        auto decoded = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded || text.size() % 4 != 0 || b64->second.string().size() != text.size()) return SyncScalar::null();
        return SyncScalar::fromBlob(*decoded);
    }
    case JSONValue::Kind::array:
    case JSONValue::Kind::null:
        break;
    }
    return SyncScalar::null();
}

} // namespace

TableStore::TableStore(std::shared_ptr<storage::AppDatabase> database, storage::SyncTable table, qint64 order,
                       storage::SyncTick tick, const support::Clock& clock, Space space)
    : database_(std::move(database)), table_(std::move(table)), order_(order), tick_(std::move(tick)), clock_(clock),
      space_(std::move(space)) {}

qint64 TableStore::schema() const {
    return 1;
}

syncing::LWWRecord TableStore::record(const storage::SyncEntry& entry) {
    syncing::LWWRecord out;
    out.deleted = entry.deleted;
    for (const auto& [name, field] : entry.fields)
        out.set(name, jsonOf(field.value), field.stamp);
    return out;
}

storage::SyncEntry TableStore::entry(const syncing::LWWRecord& record) {
    storage::SyncEntry out;
    out.deleted = record.deleted;
    for (const auto& [name, field] : record.fields)
        out.fields.emplace(name, storage::SyncField{scalarOf(field.v), field.t});
    return out;
}

std::map<QString, syncing::LWWRecord> TableStore::pendingChanges() {
    std::map<QString, syncing::LWWRecord> out;
    try {
        links_ = {};
        const std::optional<QString> space = space_ ? space_() : std::nullopt;
        for (const auto& [uuid, entry] : database_->syncPending(table_, tick_, space))
            out.emplace(uuid, record(entry));
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "pending changes of" << table_.collection << "unreadable:" << error.what();
        return {};
    }
    return out;
}

void TableStore::markSent(const QStringList& uuids) {
    try {
        database_->syncMarkSent(table_.collection, uuids);
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "marking" << table_.collection << "sent failed:" << error.what();
    }
}

std::optional<syncing::LWWRecord> TableStore::localRecord(const QString& uuid) {
    lastLocal_.reset();
    try {
        if (group_ && (groupBroken_ || groupAbandoned_)) return std::nullopt;
        const bool isLink = table_.kind == storage::SyncTable::Kind::links;
        const auto local = group_ ? (isLink ? storage::SyncShadow::localLink(table_, uuid, links_, *group_)
                                            : storage::SyncShadow::local(table_, uuid, *group_))
                                  : (isLink ? database_->syncLocalLink(table_, uuid, links_) : database_->syncLocal(table_, uuid));
        std::optional<syncing::LWWRecord> out;
        if (local) out = record(*local);
        // Inside a group nothing else writes: the apply that follows for this row reads the same.
        if (group_) lastLocal_ = LastLocal{uuid, out};
        return out;
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "local row of" << table_.collection << "unreadable:" << error.what();
    }
    return std::nullopt;
}

bool TableStore::apply(const QString& uuid, const syncing::LWWRecord& merged, const syncing::LWWRecord::Fields& losers) {
    // A merge that changed nothing (a record this device already has, sent again into a new key
    // epoch, or pulled again) writes nothing: the row, its search index and its shadow stay.
    if (losers.empty()) {
        std::optional<LastLocal> last = std::exchange(lastLocal_, std::nullopt);
        const std::optional<syncing::LWWRecord> local =
            group_ && last && last->uuid == uuid ? std::move(last->record) : localRecord(uuid);
        if (local && local->fields == merged.fields && local->deleted == merged.deleted) return true;
    }
    lastLocal_.reset();
    const storage::SyncEntry converted = entry(merged);
    const bool isDeleted = merged.isDeleted();
    const bool isMeeting = table_.collection == QLatin1String("meeting");
    const std::optional<QUuid> meetingId = isMeeting ? storage::canonicalUuid(uuid) : std::nullopt;
    if (table_.kind == storage::SyncTable::Kind::links && table_.linkKey.size() == 2 && !isDeleted) {
        // Known from now on: a second record of the same link in this pass finds it without a read.
        const auto first = converted.fields.find(table_.linkKey[0]);
        const auto second = converted.fields.find(table_.linkKey[1]);
        if (first != converted.fields.end() && second != converted.fields.end())
            links_.keys[uuid] = {first->second.value.stored(), second->second.value.stored()};
    }
    const auto write = [&](sql::Connection& db) {
        if (!storage::SyncShadow::apply(table_, uuid, converted, isDeleted, tick_, db)) return false;
        if (!meetingId || losers.empty() || isDeleted) return true;
        // Kept in the same transaction: a merge that committed never reports its losers again.
        const auto keep = [&](const char* field, const auto& store) {
            const auto loser = losers.find(QString::fromLatin1(field));
            if (loser == losers.end() || loser->second.v.kind() != JSONValue::Kind::string) return;
            try {
                store(loser->second.v.string());
            } catch (const std::exception& error) {
                qCWarning(tableStoreLog) << "losing" << field << "not kept:" << error.what();
            }
        };
        keep("notes", [&](const QString& text) { storage::AppDatabase::appendLosingNotes(text, *meetingId, db); });
        keep("summaryMarkdown", [&](const QString& text) {
            storage::AppDatabase::keepLosingSummary(text, *meetingId, clock_.now(), db);
        });
        return true;
    };
    if (group_) return applyInGroup(write);
    try {
        return database_->writer().write(write);
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "applying to" << table_.collection << "failed:" << error.what();
        return false;
    }
}

bool TableStore::applyInGroup(const std::function<bool(sql::Connection&)>& write) {
    if (groupBroken_ || groupAbandoned_) return false;
    sql::Connection& db = *group_;
    if (!savepoints_) {
        // A savepoint copies every page its record touches first into the statement journal: the
        // first run of a group goes without and is abandoned whole at the first record that fails.
        try {
            if (write(db)) return true;
        } catch (const std::exception& error) {
            // Told here only when the group is over; otherwise the run with savepoints tells it.
            if (!db.isInTransaction()) {
                qCWarning(tableStoreLog) << "applying to" << table_.collection << "failed:" << error.what();
                groupBroken_ = true;
                return false;
            }
        }
        groupAbandoned_ = true;
        return false;
    }
    try {
        db.execute(QStringLiteral("SAVEPOINT syncApply"));
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "applying to" << table_.collection << "failed:" << error.what();
        groupBroken_ = true;
        return false;
    }
    bool done = false;
    try {
        done = write(db);
        if (!done) db.execute(QStringLiteral("ROLLBACK TO syncApply"));
        db.execute(QStringLiteral("RELEASE syncApply"));
        return done;
    } catch (const std::exception& error) {
        qCWarning(tableStoreLog) << "applying to" << table_.collection << "failed:" << error.what();
    }
    try {
        // Some errors (a full disk, a lost lock) end the whole transaction; then the group is over.
        if (!db.isInTransaction()) throw std::runtime_error("transaction ended");
        db.execute(QStringLiteral("ROLLBACK TO syncApply"));
        db.execute(QStringLiteral("RELEASE syncApply"));
    } catch (const std::exception&) {
        groupBroken_ = true;
    }
    return false;
}

namespace {

// A received transcript's segments as the record carries them, or nothing.
const QString* segmentsText(const syncing::LWWRecord& record) {
    const auto field = record.fields.find(QStringLiteral("segments"));
    if (field == record.fields.end() || field->second.v.kind() != JSONValue::Kind::string) return nullptr;
    return &field->second.v.string();
}

} // namespace

void TableStore::beforeGroup(const std::vector<const syncing::LWWRecord*>& records) {
    ahead_.reset();
    if (table_.kind != storage::SyncTable::Kind::transcript) return;
    std::vector<QString> texts;
    for (const syncing::LWWRecord* record : records)
        if (const QString* text = segmentsText(*record))
            texts.push_back(*text); // shares the characters the apply gets
    if (texts.size() > 1) ahead_ = std::make_unique<storage::SyncShadow::SegmentsAhead>(std::move(texts));
}

std::size_t TableStore::groupLimit() const {
    return table_.kind == storage::SyncTable::Kind::transcript ? transcriptsPerGroup : 256;
}

std::size_t TableStore::groupWeight(const syncing::LWWRecord& record) const {
    const QString* text = table_.kind == storage::SyncTable::Kind::transcript ? segmentsText(record) : nullptr;
    if (!text) return 1;
    const qsizetype characters = text->size();
    return std::size_t(std::max<qsizetype>(1, (characters + transcriptCharacters - 1) / transcriptCharacters));
}

bool TableStore::applyGroup(const std::function<void()>& applies) {
    struct Reset {
        TableStore& store;
        ~Reset() {
            store.group_ = nullptr;
            store.lastLocal_.reset();
            store.groupBroken_ = false;
            store.groupAbandoned_ = false;
            store.savepoints_ = false;
            store.ahead_.reset();
        }
    } reset{*this};
    // A group writes all over a large library's indexes (segments by random id, the search
    // index): in SQLite's small default cache its pages would spill before the commit and be read
    // again. And each commit of a group would copy the log back into the library (SQLite does at
    // 1 000 pages), writing and syncing the same index pages group after group: while groups run
    // the log grows to 128 MiB before it is copied. Both are as they were once the group committed.
    std::optional<qint64> cache, checkpoint;
    const auto restoreCache = [&] {
        if (!cache || !checkpoint) return;
        try {
            database_->writer().write([&](sql::Connection& db) {
                db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(*cache));
                db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(*checkpoint));
            });
        } catch (const std::exception&) {
        }
    };
    struct Abandoned {};
    // First without savepoints; when a record fails there, the run is rolled back and the group
    // runs again with one savepoint per record, so that the failing one is undone alone.
    for (const bool savepoints : {false, true}) {
        try {
            database_->writer().write([&](sql::Connection& db) {
                group_ = &db;
                groupBroken_ = false;
                groupAbandoned_ = false;
                savepoints_ = savepoints;
                const storage::SyncShadow::ApplyGroup scope(ahead_.get());
                // The settings are the connection's, not the transaction's: read once, before the
                // first run changed them.
                if (!cache) cache = db.fetchValue<qint64>(QStringLiteral("PRAGMA cache_size"));
                if (!checkpoint) checkpoint = db.fetchValue<qint64>(QStringLiteral("PRAGMA wal_autocheckpoint"));
                db.execute(QStringLiteral("PRAGMA cache_size = %1").arg(groupCacheKiB));
                db.execute(QStringLiteral("PRAGMA wal_autocheckpoint = %1").arg(groupCheckpointPages));
                // The group's segments enter the full-text index together: one flush of the index
                // per group instead of one per statement.
                const bool transcripts = table_.kind == storage::SyncTable::Kind::transcript;
                if (transcripts) storage::SyncShadow::deferSegmentIndex(db);
                applies();
                if (groupBroken_) throw std::runtime_error("an apply ended the transaction");
                if (groupAbandoned_) throw Abandoned{};
                if (transcripts) storage::SyncShadow::indexDeferredSegments(db);
            });
            restoreCache();
            return true;
        } catch (const Abandoned&) {
            // Rolled back: what the run learnt of rows may name rows that are gone.
            links_ = {};
            lastLocal_.reset();
        } catch (const std::exception& error) {
            qCWarning(tableStoreLog) << "applying a group to" << table_.collection << "failed:" << error.what();
            links_ = {}; // it may name rows that were rolled back
            restoreCache();
            return false;
        }
    }
    restoreCache();
    return false;
}

} // namespace meetingsync
