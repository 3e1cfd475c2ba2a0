/*
 * Gives the sync tests rows to work on, and ids, stamps and hashes to compare them by. The insert
 * helpers go through exec, which hands one statement to the database's writer, and they return the
 * new row's id. Tests look up a table description with tableOf and use it with a CountingTick, so
 * that stamps come from a counter and not from a clock.
 */
#pragma once

#include "MeetingSync/MeetingSync.h"
#include "Sql/Connection.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Sync/SyncShadow.h"

#include <QCryptographicHash>
#include <QUuid>

namespace syncfixtures {

// QUuid prints lower case, while the sync calls key rows by upper case text, so ids must pass
// through here before they are compared or looked up.
inline QString idText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// A tick that counts its calls and makes increasing stamps above what it is given.
struct CountingTick {
    int calls = 0;
    qint64 next = 1000;
    // The returned function points back to this struct, which must outlive it. Over an empty text
    // the first stamp is 0000000001000-0000-T; over "9", which sorts above that, the answer is
    // "9+".
    storage::SyncTick tick() {
        return [this](const QString& recorded) {
            ++calls;
            const QString stamp = QStringLiteral("%1-0000-T").arg(next++, 13, 10, QLatin1Char('0'));
            // Above any recorded text, also one that is no stamp of this form.
            return stamp > recorded ? stamp : recorded + QStringLiteral("+");
        };
    }
};

// Matches the collection name, not the SQL table name. The result refers to the entry in the list,
// so a test that wants to alter it takes a copy.
inline const storage::SyncTable& tableOf(const char* collection) {
    for (const auto& entry : meetingsync::MeetingSync::tables())
        if (entry.table.collection == QLatin1String(collection)) return entry.table;
    throw std::runtime_error("no such collection");
}

inline void exec(storage::AppDatabase& db, const QString& sql, const sql::Arguments& arguments = {}) {
    db.writer().write([&](sql::Connection& c) { c.execute(sql, arguments); });
}

inline QUuid addArea(storage::AppDatabase& db, const QString& name) {
    const QUuid id = QUuid::createUuid();
    exec(db, QStringLiteral("INSERT INTO area (id, name, sortIndex) VALUES (?, ?, 0)"), sql::args(id, name));
    return id;
}

// The notes start as empty text because in SQL appending to NULL with || gives NULL again.
inline QUuid addMeeting(storage::AppDatabase& db, const QString& title, const QString& status = QStringLiteral("finished")) {
    const QUuid id = QUuid::createUuid();
    exec(db, QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, notes) VALUES (?, ?, '2026-01-02 10:00:00.000', ?, '')"),
         sql::args(id, title, status));
    return id;
}

inline QUuid addSegment(storage::AppDatabase& db, const QUuid& meeting, qint64 startMs, const QString& text,
                        std::optional<QUuid> speaker = {}) {
    const QUuid id = QUuid::createUuid();
    exec(db, QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, speakerId, startMs, endMs, text, source) "
                            "VALUES (?, ?, 'system', ?, ?, ?, ?, 'live')"),
         sql::args(id, meeting, speaker, startMs, startMs + 500, text));
    return id;
}

inline QString sha256Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

inline std::map<QString, storage::SyncShadow::RowShadow> shadowOf(storage::AppDatabase& db, const QString& collection) {
    return db.writer().read([&](sql::Connection& c) { return storage::SyncShadow::shadow(collection, std::nullopt, c); });
}

} // namespace syncfixtures
