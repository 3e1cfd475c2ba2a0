/*
 * Finds local changes in synchronised tables by comparing the hash of each current field with the
 * one stored in syncShadow, and gives each difference a new stamp and a pending mark. A collection
 * runs from pending, which picks the row ids, through syncRows and shadow, which load values and
 * known states, to collect, which writes the new states back and builds the entries to send. The
 * marks stay in the database until markSent clears them, so an entry that was not delivered comes
 * up again in the next collection. local and localLink read single rows with their recorded stamps
 * and change nothing in the database. Ids are compared as plain strings throughout, so they must
 * have the spelling syncIdText gives.
 */
#include "Storage/Sync/SyncShadow.h"

#include "Sql/Connection.h"
#include "Storage/Sync/SyncTracking.h"

#include <algorithm>
#include <numeric>

namespace storage {

namespace {

// Shares the field column with real column names, so loops that build an entry's fields from the
// shadow have to skip it.
const QString tombstoneField = QStringLiteral("_deleted");

// Table and column names cannot be bound as arguments, so they are quoted into the statement. An
// inner quote is doubled: a"b becomes "a""b".
QString quoted(const QString& name) {
    QString escaped = name;
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

// Stamps are ordered as text, code unit by code unit, so their written form must sort in the order
// they were made. An empty string sorts below every other stamp and so serves as the floor of a
// field that has none.
bool stampBelow(const QString& a, const QString& b) {
    return QString::compare(a, b, Qt::CaseSensitive) < 0;
}

SyncValues rowValues(const sql::Row& row, const QSet<QString>& localOnly) {
    SyncValues values;
    const int count = row.count();
    for (int i = 0; i < count; ++i) {
        const QString name = row.name(i);
        // A column left out here is never hashed, so a change to it alone makes no row pending.
        if (localOnly.contains(name)) continue;
        values.emplace(name, SyncScalar::from(row.value(i)));
    }
    return values;
}

// The ids of the rows the table holds but its filter leaves out: they are not deleted, only
// held back (a meeting still being recorded or imported).
QSet<QString> idsOutsideFilter(const SyncTable& table, sql::Connection& db) {
    QSet<QString> ids;
    if (table.kind == SyncTable::Kind::transcript) {
        // This must stay the counterpart of the status condition in syncRows. If a recording
        // meeting were missing from both, its known transcript would get a tombstone. A finished
        // meeting that has lost all its segments is in neither on purpose of the data: its
        // transcript counts as deleted.
        db.query(QStringLiteral("SELECT id FROM meeting WHERE status = 'recording'"), {}, [&](const sql::Row& row) {
            if (auto id = syncIdText(row.value(0))) ids.insert(*id);
        });
        return ids;
    }
    if (!table.filter) return ids;
    // A filter that evaluates to NULL keeps a row out of syncRows, but NOT NULL is NULL too and
    // would hide the row here as well. COALESCE turns it into 0, so the row is reported as held
    // back and not taken for deleted.
    db.query(QStringLiteral("SELECT * FROM %1 WHERE NOT COALESCE((%2), 0)").arg(quoted(table.table), *table.filter), {},
             [&](const sql::Row& row) {
                 if (table.kind == SyncTable::Kind::links) {
                     ids.insert(table.linkUUID(rowValues(row, table.localOnly)));
                 } else if (auto index = row.index(QStringLiteral("id"))) {
                     if (auto id = syncIdText(row.value(*index))) ids.insert(*id);
                 }
             });
    return ids;
}

} // namespace

// Accepts only the 36-character form without braces. The shape is checked before QUuid parses it,
// because QUuid also takes other spellings and answers malformed text with a null uuid instead of
// an error.
std::optional<QUuid> canonicalUuid(const QString& text) {
    if (text.size() != 36) return std::nullopt;
    for (int i = 0; i < 36; ++i) {
        const QChar c = text[i];
        // The groups have 8, 4, 4, 4 and 12 digits, which puts the dashes at 8, 13, 18 and 23.
        // Other characters must be ASCII before isxdigit sees them, since a char above 0x7F may be
        // negative and isxdigit is not defined for that.
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != QLatin1Char('-')) return std::nullopt;
        } else if (!(c.unicode() < 0x80 && isxdigit(c.toLatin1()))) {
            return std::nullopt;
        }
    }
    return QUuid(text);
}

// Gives one spelling, upper case without braces, for an id stored as text or as 16 bytes, so both
// forms of the same uuid meet under one key. Any other stored value, such as an integer or a blob
// of 15 bytes, yields nothing, and callers skip such a row.
std::optional<QString> syncIdText(const sql::Value& stored) {
    if (const auto* text = std::get_if<QString>(&stored)) {
        if (auto uuid = canonicalUuid(*text)) return uuid->toString(QUuid::WithoutBraces).toUpper();
        return std::nullopt;
    }
    if (const auto* blob = std::get_if<QByteArray>(&stored)) {
        // The bytes are read in written order: a blob starting with 6F 96 gives an id starting
        // with "6F96".
        if (blob->size() == 16) return QUuid::fromRfc4122(*blob).toString(QUuid::WithoutBraces).toUpper();
    }
    return std::nullopt;
}

std::optional<QString> syncIdText(const SyncScalar& scalar) {
    return syncIdText(scalar.stored());
}

// Can be run repeatedly. The primary key is also the conflict target record relies on, and the
// index serves the search for pending rows of a collection.
void SyncShadow::createTable(sql::Connection& db) {
    db.executeScript(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"syncShadow\" (\"collection\" TEXT NOT NULL, \"uuid\" TEXT NOT NULL, "
        "\"field\" TEXT NOT NULL, \"hash\" TEXT NOT NULL, \"stamp\" TEXT NOT NULL, "
        "\"pending\" BOOLEAN NOT NULL DEFAULT 0, PRIMARY KEY (\"collection\", \"uuid\", \"field\"));"
        "CREATE INDEX IF NOT EXISTS \"syncShadow_pending\" ON \"syncShadow\"(\"collection\", \"pending\")"));
}

// Replaces hash, stamp and pending together without comparing the old stamp, so the caller must
// already have chosen one above it.
void SyncShadow::record(sql::Connection& db, const QString& collection, const QString& uuid, const QString& field,
                        const ShadowState& state) {
    db.execute(QStringLiteral("INSERT INTO syncShadow (collection, uuid, field, hash, stamp, pending) VALUES (?, ?, ?, ?, "
                              "?, ?)\nON CONFLICT(collection, uuid, field) DO UPDATE SET hash = excluded.hash, stamp = "
                              "excluded.stamp, pending = excluded.pending"),
               sql::args(collection, uuid, field, state.hash, state.stamp, state.pending));
}

std::map<QString, SyncShadow::RowShadow> SyncShadow::shadow(const QString& collection,
                                                             const std::optional<QString>& uuid, sql::Connection& db) {
    QString statement = QStringLiteral("SELECT uuid, field, hash, stamp, pending FROM syncShadow WHERE collection = ?");
    sql::Arguments arguments = sql::args(collection);
    if (uuid) {
        // The condition and its argument are added together, which keeps the placeholders and the
        // arguments in step.
        statement += QStringLiteral(" AND uuid = ?");
        arguments.push_back(*uuid);
    }
    std::map<QString, RowShadow> result;
    db.query(statement, arguments, [&](const sql::Row& row) {
        result[row.get<QString>(0)][row.get<QString>(1)] =
            ShadowState{row.get<QString>(2), row.get<QString>(3), row.get<bool>(4)};
    });
    return result;
}

SyncShadow::RowShadow SyncShadow::shadow(const QString& collection, const QString& uuid, sql::Connection& db) {
    // The explicit optional selects the other overload. A plain QString would match this one and
    // recurse without end.
    auto all = shadow(collection, std::optional<QString>(uuid), db);
    auto it = all.find(uuid);
    return it == all.end() ? RowShadow{} : std::move(it->second);
}

// The text is hashed as a single field, so equal segments must give equal bytes: the rows are
// ordered in SQL and the members by column name, whatever order the table declares its columns in.
std::optional<QString> SyncShadow::transcriptText(sql::Connection& db, const QUuid& meetingId) {
    QByteArray json;
    std::vector<int> columnOrder;
    std::vector<QByteArray> keys;
    bool first = true;
    db.query(QStringLiteral("SELECT * FROM segment WHERE meetingId = ? ORDER BY startMs, id"), sql::args(meetingId),
             [&](const sql::Row& row) {
                 // Column names are available only from a row, so the order and the escaped keys
                 // are worked out on the first one and reused for the rest.
                 if (columnOrder.empty()) {
                     const int count = row.count();
                     columnOrder.resize(std::size_t(count));
                     std::iota(columnOrder.begin(), columnOrder.end(), 0);
                     std::vector<QString> names;
                     for (int i = 0; i < count; ++i)
                         names.push_back(row.name(i));
                     // Sorts positions, not names: columns id, startMs, endMs give 2, 0, 1, and
                     // each object is written as endMs, id, startMs.
                     std::sort(columnOrder.begin(), columnOrder.end(),
                               [&](int a, int b) { return names[std::size_t(a)] < names[std::size_t(b)]; });
                     for (int index : columnOrder) {
                         QByteArray key;
                         appendJsonString(key, names[std::size_t(index)]);
                         key.append(':');
                         keys.push_back(key);
                     }
                     json.append('[');
                 }
                 if (!first) json.append(',');
                 first = false;
                 json.append('{');
                 for (std::size_t i = 0; i < columnOrder.size(); ++i) {
                     if (i) json.append(',');
                     json.append(keys[i]);
                     // An infinite real has no JSON form. The exception ends the whole call, so a
                     // transcript with a gap is never returned.
                     if (!SyncScalar::from(row.value(columnOrder[i])).appendJson(json))
                         throw SyncDecodingError(QStringLiteral("A segment value has no JSON form."));
                 }
                 json.append('}');
             });
    // No segment gives nothing rather than "[]", and syncRows then leaves the meeting out.
    if (first) return std::nullopt;
    json.append(']');
    return QString::fromUtf8(json);
}

SyncShadow::Rows SyncShadow::syncRows(const SyncTable& table, sql::Connection& db, const std::optional<QString>& only) {
    Rows rows;
    if (table.kind == SyncTable::Kind::transcript) {
        QString statement = QStringLiteral("SELECT id FROM meeting WHERE status != 'recording'");
        sql::Arguments arguments;
        // The SQL condition only narrows the read. An id that is not canonical leaves it off, and
        // the comparison further down still decides.
        if (only) {
            if (auto uuid = canonicalUuid(*only)) {
                statement += QStringLiteral(" AND id = ?");
                arguments = sql::args(*uuid);
            }
        }
        std::vector<sql::Value> meetings;
        // The ids are read to the end first, so the segment queries do not run inside this query's
        // callback.
        db.query(statement, arguments, [&](const sql::Row& row) { meetings.push_back(row.value(0)); });
        for (const sql::Value& stored : meetings) {
            const std::optional<QString> id = syncIdText(stored);
            if (!id) continue;
            // The comparison is exact: a lower-case id given as `only` yields nothing even when
            // the meeting exists.
            if (only && *id != *only) continue;
            const std::optional<QString> text = transcriptText(db, QUuid(*id));
            if (!text) continue;
            rows[*id] = SyncValues{{QStringLiteral("segments"), SyncScalar::fromText(*text)}};
        }
        return rows;
    }

    QStringList conditions;
    sql::Arguments arguments;
    // The filter must contain no placeholder of its own, since the id is the only argument ever
    // bound to this statement.
    if (table.filter) conditions << *table.filter;
    // A link id is computed from the row's values, so for links the whole table is read and the id
    // compared afterwards.
    if (table.kind == SyncTable::Kind::rows && only) {
        if (auto uuid = canonicalUuid(*only)) {
            conditions << QStringLiteral("id = ?");
            arguments = sql::args(*uuid);
        }
    }
    QString statement = QStringLiteral("SELECT * FROM ") + quoted(table.table);
    if (!conditions.isEmpty()) statement += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    db.query(statement, arguments, [&](const sql::Row& row) {
        SyncValues values = rowValues(row, table.localOnly);
        std::optional<QString> id;
        if (table.kind == SyncTable::Kind::links) {
            // Local-only columns are already gone from the values, so the columns that make up a
            // link's id must not be local-only.
            id = table.linkUUID(values);
        } else {
            const auto column = row.index(QStringLiteral("id"));
            if (column) id = syncIdText(row.value(*column));
        }
        if (!id || (only && *id != *only)) return;
        rows[*id] = std::move(values);
    });
    return rows;
}

// Collecting needs a write even though it returns changes, because new stamps and pending marks
// are recorded on the way.
std::map<QString, SyncEntry> SyncShadow::pending(const SyncTable& table, sql::DatabaseWriter& writer,
                                                 const SyncTick& tick, ScanMode mode, Scan* report) {
    return writer.write([&](sql::Connection& db) { return pending(table, db, tick, mode, report); });
}

std::map<QString, SyncEntry> SyncShadow::pending(const SyncTable& table, sql::Connection& db, const SyncTick& tick,
                                                 ScanMode mode, Scan* report) {
    // Falls back to the whole table when the tracking cannot vouch for the touched ids. In whole
    // mode the tracking is not asked.
    const bool incremental = mode == ScanMode::touched && synctracking::known(table, db);
    Rows rows;
    std::map<QString, RowShadow> shadows;
    if (incremental) {
        // Only rows written since the last collection, or with something still waiting, can
        // give an entry or a change: every other row is as that collection left it.
        QSet<QString> ids = synctracking::touched(table, db);
        // Rows collected earlier but not yet marked as sent may not have been touched since, and
        // without this query they would drop out of the result.
        db.query(QStringLiteral("SELECT DISTINCT uuid FROM syncShadow WHERE collection = ? AND pending = 1"),
                 sql::args(table.collection), [&](const sql::Row& row) { ids.insert(row.get<QString>(0)); });
        if (table.kind == SyncTable::Kind::links && !ids.isEmpty()) {
            // A link id is no column: only the whole table tells which rows have it.
            Rows all = syncRows(table, db);
            // Counts all rows read for links, not just the few that are kept.
            if (report) report->rowsRead = all.size();
            for (const QString& id : ids)
                if (auto row = all.find(id); row != all.end()) rows.emplace(id, std::move(row->second));
        } else if (table.kind != SyncTable::Kind::links) {
            for (const QString& id : ids) {
                // An id that finds no row is left out of rows, which is how collect recognises a
                // possible deletion.
                Rows one = syncRows(table, db, id);
                if (auto row = one.find(id); row != one.end()) rows.emplace(id, std::move(row->second));
            }
            if (report) report->rowsRead = rows.size();
        }
        for (const QString& id : ids) {
            RowShadow known = shadow(table.collection, id, db);
            // A row both added and removed between two collections has neither row nor shadow, so
            // it gives no entry and no tombstone.
            if (!known.empty()) shadows.emplace(id, std::move(known));
        }
    } else {
        rows = syncRows(table, db);
        shadows = shadow(table.collection, std::nullopt, db);
        if (report) report->rowsRead = rows.size();
    }
    if (report) report->full = !incremental;

    // settle follows only when collect has returned. If collect throws, the touched ids are not
    // settled for changes that were never recorded.
    auto result = collect(table, db, tick, rows, shadows);
    synctracking::settle(table, db, !incremental);
    return result;
}

// Updates `shadows` along with the table, so the last step builds the entries from the new states
// without reading them again.
std::map<QString, SyncEntry> SyncShadow::collect(const SyncTable& table, sql::Connection& db, const SyncTick& tick,
                                                 const Rows& rows, std::map<QString, RowShadow>& shadows) {
    // Changed fields.
    for (const auto& [id, values] : rows) {
        // A row seen for the first time gets an empty shadow here, which also brings it into the
        // loops over `shadows` below.
        RowShadow& known = shadows[id];
        const auto tombstone = known.find(tombstoneField);
        for (const auto& [name, value] : values) {
            const QString hash = value.hash();
            auto state = known.find(name);
            // A row that came back after its tombstone is written anew, after the deletion.
            const bool behindTombstone = tombstone != known.end() &&
                                         (state == known.end() || !stampBelow(tombstone->second.stamp, state->second.stamp));
            // Take a field stamped 3 under a tombstone stamped 7: the hash is equal, but 3 is not
            // above 7, so the returned row's field is stamped again. Once it has 9, the next
            // collection skips it.
            if (state != known.end() && state->second.hash == hash && !behindTombstone) continue;
            // The floor is the higher of the field's own stamp and, where it applies, the
            // tombstone's: for 3 and 7 the new stamp is asked for above 7. A field without a state
            // starts from the empty floor.
            QString floor = state != known.end() ? state->second.stamp : QString();
            if (behindTombstone && stampBelow(floor, tombstone->second.stamp)) floor = tombstone->second.stamp;
            const ShadowState changed{hash, tick(floor), true};
            record(db, table.collection, id, name, changed);
            known[name] = changed;
        }
    }

    // Rows gone from their table.
    std::optional<QSet<QString>> held;
    for (auto& [id, known] : shadows) {
        if (rows.count(id) || known.count(tombstoneField)) continue;
        // Looked up only when some shadow has no row, and at most once per collection, because it
        // may have to go through the whole table.
        if (!held) held = idsOutsideFilter(table, db);
        if (held->contains(id)) continue;
        // The tombstone must outrank the latest edit of any field: with field stamps 3 and 8 it is
        // asked for above 8.
        QString floor;
        for (const auto& [name, state] : known)
            if (stampBelow(floor, state.stamp)) floor = state.stamp;
        const ShadowState tombstone{QString(), tick(floor), true};
        record(db, table.collection, id, tombstoneField, tombstone);
        known[tombstoneField] = tombstone;
    }

    std::map<QString, SyncEntry> result;
    for (const auto& [id, known] : shadows) {
        SyncEntry entry;
        const auto tombstone = known.find(tombstoneField);
        // A tombstone already sent is not reported again. local does report it, since there the
        // full known state is wanted.
        if (tombstone != known.end() && tombstone->second.pending) entry.deleted = tombstone->second.stamp;
        // A row with any pending field travels whole, unchanged fields with their recorded
        // stamps: the service keeps only the last version of each record, so a device that
        // pulls after two sends of one row would otherwise never see the first one's fields.
        bool anyPending = entry.deleted.has_value();
        for (const auto& [name, state] : known)
            anyPending = anyPending || (state.pending && name != tombstoneField);
        const auto row = rows.find(id);
        // A row held back by its filter may have pending fields but is not in rows. It gets no
        // entry, and its marks stay until it can be read again.
        if (row != rows.end() && anyPending) {
            for (const auto& [name, state] : known) {
                if (name == tombstoneField) continue;
                // A field the shadow still knows but the row no longer has, such as a dropped
                // column, has no value to send and is left out.
                const auto value = row->second.find(name);
                if (value != row->second.end()) entry.fields[name] = SyncField{value->second, state.stamp};
            }
        }
        if (!entry.fields.empty() || entry.deleted) result.emplace(id, std::move(entry));
    }
    return result;
}

// Runs in the caller's transaction, so the new marks and the new binding take effect together. A
// collection never bound has no stored space, which differs from any given one and takes the same
// path as a change.
bool SyncShadow::bindSpace(const QString& collection, const QString& space, sql::Connection& db) {
    const auto bound = db.fetchValue<QString>(QStringLiteral("SELECT space FROM syncSpace WHERE collection = ?"),
                                              sql::args(collection));
    if (bound == space) return false;
    // Only the marks change. Hashes and stamps stay, so the rows go out again with their recorded
    // stamps, and tombstones go with them.
    db.execute(QStringLiteral("UPDATE syncShadow SET pending = 1 WHERE collection = ? AND pending = 0"),
               sql::args(collection));
    db.execute(QStringLiteral("INSERT INTO syncSpace (collection, space) VALUES (?, ?) ON CONFLICT(collection) DO "
                              "UPDATE SET space = excluded.space"),
               sql::args(collection, space));
    return true;
}

// Marks are cleared by row, not by stamp, so the ids must be those of the latest collection. An
// edit made since then but not yet collected is not lost, because its hash still differs from the
// recorded one.
void SyncShadow::markSent(const QString& collection, const QStringList& uuids, sql::DatabaseWriter& writer) {
    writer.write([&](sql::Connection& db) {
        for (const QString& uuid : uuids)
            db.execute(QStringLiteral("UPDATE syncShadow SET pending = 0 WHERE collection = ? AND uuid = ?"),
                       sql::args(collection, uuid));
    });
}

std::optional<SyncEntry> SyncShadow::local(const SyncTable& table, const QString& uuid, sql::DatabaseWriter& writer) {
    return writer.read([&](sql::Connection& db) { return local(table, uuid, db); });
}

// Records nothing: an edit not yet collected shows its new value with the old stamp. A tombstone
// and live fields can both be present after a row has come back, and their stamps tell which is
// later.
std::optional<SyncEntry> SyncShadow::local(const SyncTable& table, const QString& uuid, sql::Connection& db) {
    const RowShadow known = shadow(table.collection, uuid, db);
    const Rows rows = syncRows(table, db, uuid);
    const auto row = rows.find(uuid);
    if (row == rows.end() && known.empty()) return std::nullopt;
    SyncEntry entry;
    if (const auto tombstone = known.find(tombstoneField); tombstone != known.end())
        entry.deleted = tombstone->second.stamp;
    if (row != rows.end()) {
        for (const auto& [name, value] : row->second) {
            const auto state = known.find(name);
            // A field the shadow does not know carries an empty stamp, which sorts below any real
            // one.
            entry.fields[name] = SyncField{value, state == known.end() ? QString() : state->second.stamp};
        }
    }
    return entry;
}

std::optional<SyncEntry> SyncShadow::localLink(const SyncTable& table, const QString& uuid, SyncLinkIndex& index,
                                               sql::Connection& db) {
    // The index holds pairs of key values, so tables of other kinds, or links with another number
    // of key columns, take the general path.
    if (table.kind != SyncTable::Kind::links || table.linkKey.size() != 2) return local(table, uuid, db);
    const RowShadow known = shadow(table.collection, uuid, db);
    if (known.empty()) return std::nullopt;
    auto key = index.keys.find(uuid);
    if (key == index.keys.end()) {
        // The index is emptied before it is refilled, so links removed since the last read do not
        // linger. A known link whose row is gone is missing again afterwards and is treated as
        // having no row.
        index.keys.clear();
        db.query(QStringLiteral("SELECT %1, %2 FROM %3").arg(quoted(table.linkKey[0]), quoted(table.linkKey[1]), quoted(table.table)),
                 {}, [&](const sql::Row& row) {
                     const QString id = table.linkUUID({{table.linkKey[0], SyncScalar::from(row.value(0))},
                                                        {table.linkKey[1], SyncScalar::from(row.value(1))}});
                     index.keys[id] = {row.value(0), row.value(1)};
                 });
        index.read = true;
        key = index.keys.find(uuid);
    }
    std::optional<SyncValues> values;
    if (key != index.keys.end()) {
        // The key values are bound as they were stored, so only the matching row is read and not
        // the whole table.
        db.query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? AND %3 = ?")
                     .arg(quoted(table.table), quoted(table.linkKey[0]), quoted(table.linkKey[1])),
                 {key->second.first, key->second.second},
                 [&](const sql::Row& row) { values = rowValues(row, table.localOnly); });
        // A row whose key moved since it was read has another id now.
        if (values && table.linkUUID(*values) != uuid) values.reset();
    }
    SyncEntry entry;
    if (const auto tombstone = known.find(tombstoneField); tombstone != known.end())
        entry.deleted = tombstone->second.stamp;
    // Without a row the entry still comes back, with the tombstone if there is one and no fields.
    // That tells a known but absent link from an unknown one, which gives nothing.
    if (values) {
        for (const auto& [name, value] : *values) {
            const auto state = known.find(name);
            entry.fields[name] = SyncField{value, state == known.end() ? QString() : state->second.stamp};
        }
    }
    return entry;
}

// The tombstone and the stamps go too. If the row still exists, the next collection that reads it
// treats every field as new, starting from an empty floor.
void SyncShadow::forget(const QString& collection, const QStringList& uuids, sql::Connection& db) {
    for (const QString& uuid : uuids)
        db.execute(QStringLiteral("DELETE FROM syncShadow WHERE collection = ? AND uuid = ?"), sql::args(collection, uuid));
}

std::optional<QString> SyncShadow::highestStamp(sql::DatabaseWriter& writer) {
    return writer.read([](sql::Connection& db) {
        // max() over an empty table still returns one row holding NULL. The outer optional stands
        // for the row and the inner one for the NULL, and value_or folds both into a single
        // "nothing".
        return db.fetchValue<std::optional<QString>>(QStringLiteral("SELECT max(stamp) FROM syncShadow")).value_or(std::nullopt);
    });
}

} // namespace storage
