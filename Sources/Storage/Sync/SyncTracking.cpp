#include "Storage/Sync/SyncTracking.h"

#include "Sql/Connection.h"

#include <QStringList>
#include <vector>

namespace storage::synctracking {

namespace {

using sql::quoteIdentifier;

// A write of `table` marks the collection's row by the values of `first` and `second` (column
// names, empty for the empty text), taken from the old row and the new one.
struct Watch {
    QString table;
    QString suffix; // of the trigger names
    QString first;
    QString second;
    QStringList updateOf; // only updates of these columns matter; empty for any
};

QString literal(const QString& text) {
    QString escaped = text;
    escaped.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + escaped + QLatin1Char('\'');
}

std::vector<Watch> watches(const SyncTable& table) {
    switch (table.kind) {
    case SyncTable::Kind::rows:
        return {{table.table, QString(), QStringLiteral("id"), QString(), {}}};
    case SyncTable::Kind::links:
        if (table.linkKey.size() != 2) return {};
        return {{table.table, QString(), table.linkKey[0], table.linkKey[1], {}}};
    case SyncTable::Kind::transcript:
        // A meeting that ends its recording, or goes, changes its transcript row too.
        return {{table.table, QString(), QStringLiteral("meetingId"), QString(), {}},
                {QStringLiteral("meeting"), QStringLiteral(".meeting"), QStringLiteral("id"), QString(),
                 {QStringLiteral("id"), QStringLiteral("status")}}};
    }
    return {};
}

const char* const events[] = {"insert", "update", "delete"};

QString triggerName(const QString& collection, const QString& suffix, const char* event) {
    return quoteIdentifier(QStringLiteral("syncTouched.") + collection + suffix + QLatin1Char('.') +
                           QLatin1String(event));
}

QStringList triggerNames(const SyncTable& table) {
    QStringList names;
    for (const Watch& watch : watches(table))
        for (const char* event : events)
            names << triggerName(table.collection, watch.suffix, event);
    for (const char* event : events)
        names << triggerName(QStringLiteral("shadow"), QString(), event);
    return names;
}

// Not INSERT OR IGNORE: the conflict clause of the statement that fires a trigger overrides the
// trigger's own, so a mark already there would fail an upsert of the row it marks.
QString insertOnce(const QString& collection, const QString& uuid, const QString& first, const QString& second) {
    return QStringLiteral("INSERT INTO syncTouched (collection, uuid, first, second) SELECT %1, %2, %3, %4 WHERE NOT "
                          "EXISTS (SELECT 1 FROM syncTouched WHERE collection = %1 AND uuid = %2 AND first IS %3 AND "
                          "second IS %4);")
        .arg(collection, uuid, first, second);
}

// The same mark as a trigger's condition and body, for a trigger that makes one: an INSERT that
// reads the table it adds to first copies what it reads into a temporary table, and these fire
// for every row written (every segment of a received transcript).
QString markOnce(const QString& collection, const QString& uuid, const QString& first, const QString& second) {
    return QStringLiteral("WHEN NOT EXISTS (SELECT 1 FROM syncTouched WHERE collection = %1 AND uuid = %2 AND first IS %3 "
                          "AND second IS %4) BEGIN INSERT INTO syncTouched (collection, uuid, first, second) VALUES (%1, "
                          "%2, %3, %4); END")
        .arg(collection, uuid, first, second);
}

QString columnOf(const QString& name, const char* row) {
    return name.isEmpty() ? QStringLiteral("''") : QLatin1String(row) + QLatin1Char('.') + quoteIdentifier(name);
}

QString markOnce(const QString& collection, const Watch& watch, const char* row) {
    return markOnce(literal(collection), QStringLiteral("''"), columnOf(watch.first, row), columnOf(watch.second, row));
}

QString shadowMarkOnce(const char* row) {
    const QString r = QLatin1String(row);
    return markOnce(r + QStringLiteral(".collection"), r + QStringLiteral(".uuid"), QStringLiteral("''"), QStringLiteral("''"));
}

QString mark(const QString& collection, const Watch& watch, const char* row) {
    return insertOnce(literal(collection), QStringLiteral("''"), columnOf(watch.first, row), columnOf(watch.second, row));
}

QString shadowMark(const char* row) {
    const QString r = QLatin1String(row);
    return insertOnce(r + QStringLiteral(".collection"), r + QStringLiteral(".uuid"), QStringLiteral("''"),
                      QStringLiteral("''"));
}

void install(const SyncTable& table, sql::Connection& db) {
    db.execute(QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS syncTouched (collection TEXT NOT NULL, uuid TEXT NOT NULL, "
                              "first, second)"));
    db.execute(QStringLiteral("CREATE INDEX IF NOT EXISTS temp.syncTouched_row ON syncTouched (collection, uuid, first, second)"));
    db.execute(QStringLiteral(
        "CREATE TEMP TABLE IF NOT EXISTS syncScanned (collection TEXT PRIMARY KEY, dataVersion INTEGER NOT NULL)"));
    const QString head = QStringLiteral("CREATE TEMP TRIGGER IF NOT EXISTS %1 AFTER %2 ON main.%3 ");
    for (const Watch& watch : watches(table)) {
        const QString on = quoteIdentifier(watch.table);
        const QString collection = table.collection;
        db.execute(head.arg(triggerName(collection, watch.suffix, "insert"), QStringLiteral("INSERT"), on) +
                   markOnce(collection, watch, "NEW"));
        QString update = QStringLiteral("UPDATE");
        if (!watch.updateOf.isEmpty()) {
            QStringList columns;
            for (const QString& column : watch.updateOf)
                columns << quoteIdentifier(column);
            update += QStringLiteral(" OF ") + columns.join(QStringLiteral(", "));
        }
        db.execute(head.arg(triggerName(collection, watch.suffix, "update"), update, on) +
                   QStringLiteral("BEGIN ") + mark(collection, watch, "OLD") + mark(collection, watch, "NEW") +
                   QStringLiteral(" END"));
        db.execute(head.arg(triggerName(collection, watch.suffix, "delete"), QStringLiteral("DELETE"), on) +
                   markOnce(collection, watch, "OLD"));
    }
    // The shadow too: an apply records other hashes and stamps for a row it may not write (a
    // transcript's deletion keeps the segments), which changes what the row has to send.
    const QString shadow = quoteIdentifier(QStringLiteral("syncShadow"));
    const QString collection = QStringLiteral("shadow");
    db.execute(head.arg(triggerName(collection, QString(), "insert"), QStringLiteral("INSERT"), shadow) +
               shadowMarkOnce("NEW"));
    db.execute(head.arg(triggerName(collection, QString(), "update"), QStringLiteral("UPDATE"), shadow) +
               QStringLiteral("WHEN OLD.hash IS NOT NEW.hash OR OLD.stamp IS NOT NEW.stamp OR OLD.uuid IS NOT NEW.uuid OR "
                              "OLD.collection IS NOT NEW.collection OR OLD.field IS NOT NEW.field BEGIN ") +
               shadowMark("OLD") + shadowMark("NEW") + QStringLiteral(" END"));
    db.execute(head.arg(triggerName(collection, QString(), "delete"), QStringLiteral("DELETE"), shadow) +
               shadowMarkOnce("OLD"));
}

qint64 dataVersion(sql::Connection& db) {
    return db.fetchValue<qint64>(QStringLiteral("PRAGMA data_version")).value_or(-1);
}

} // namespace

bool known(const SyncTable& table, sql::Connection& db) {
    const QStringList names = triggerNames(table);
    if (names.size() <= 3) return false; // a table this cannot watch
    // The names as stored, without the quotes.
    sql::Arguments arguments;
    QStringList marks;
    for (QString name : names) {
        name = name.mid(1, name.size() - 2).replace(QLatin1String("\"\""), QLatin1String("\""));
        arguments.push_back(name);
        marks << QStringLiteral("?");
    }
    const qint64 present = db.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM temp.sqlite_master WHERE type = "
                                                                "'trigger' AND name IN (%1)")
                                                     .arg(marks.join(QLatin1Char(','))),
                                                 arguments)
                               .value_or(0);
    if (present != names.size()) return false;
    const std::optional<qint64> version = db.fetchValue<qint64>(
        QStringLiteral("SELECT dataVersion FROM temp.syncScanned WHERE collection = ?"), sql::args(table.collection));
    return version && *version == dataVersion(db);
}

QSet<QString> touched(const SyncTable& table, sql::Connection& db) {
    QSet<QString> ids;
    db.query(QStringLiteral("SELECT uuid, first, second FROM temp.syncTouched WHERE collection = ?"),
             sql::args(table.collection), [&](const sql::Row& row) {
                 const QString uuid = row.get<QString>(0);
                 if (!uuid.isEmpty()) {
                     ids.insert(uuid);
                 } else if (table.kind == SyncTable::Kind::links) {
                     ids.insert(table.linkUUID({{table.linkKey[0], SyncScalar::from(row.value(1))},
                                                {table.linkKey[1], SyncScalar::from(row.value(2))}}));
                 } else if (auto id = syncIdText(row.value(1))) {
                     ids.insert(*id);
                 }
             });
    return ids;
}

void settle(const SyncTable& table, sql::Connection& db, bool installing) {
    if (installing) {
        if (triggerNames(table).size() <= 3) return;
        install(table, db);
    }
    db.execute(QStringLiteral("DELETE FROM temp.syncTouched WHERE collection = ?"), sql::args(table.collection));
    db.execute(QStringLiteral("INSERT OR REPLACE INTO temp.syncScanned (collection, dataVersion) VALUES (?, ?)"),
               sql::args(table.collection, dataVersion(db)));
}

} // namespace storage::synctracking
