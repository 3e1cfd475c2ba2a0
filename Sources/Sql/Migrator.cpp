/*
 * Brings a database's schema up to date by running registered functions in order, each in a
 * transaction that also records its name. Both migrate overloads turn their request into a count
 * of leading entries in migrations_ and pass it to run, which skips the names already recorded.
 * Registration order is execution order, so a migration has to be registered before the migrate
 * call that is to run it.
 */
#include "Migrator.h"

#include <QSet>
#include <sqlite3.h>

namespace sql {

// Names must be unique because run reads the applied names once, before its loop: a second entry
// of the same name would run too, then fail on the bookkeeping table's primary key.
void Migrator::registerMigration(const QString& identifier, std::function<void(Connection&)> migrate,
                                 ForeignKeys foreignKeys) {
    for (const Migration& m : migrations_)
        if (m.identifier == identifier)
            throw DatabaseError::misuse(QStringLiteral("migration \"%1\" registered twice").arg(identifier));
    migrations_.push_back({identifier, std::move(migrate), foreignKeys});
}

QStringList Migrator::identifiers() const {
    QStringList result;
    for (const Migration& m : migrations_)
        result.append(m.identifier);
    return result;
}

namespace {

const QString createBookkeeping =
    QStringLiteral("CREATE TABLE IF NOT EXISTS \"%1\" (identifier TEXT NOT NULL PRIMARY KEY)")
        .arg(QLatin1String(Migrator::tableName));

bool hasBookkeeping(Connection& c) {
    return c.exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                    args(QString::fromLatin1(Migrator::tableName)));
}

// Checks for the table first, so a database that was never migrated gives an empty set instead of
// an SQL error.
QSet<QString> applied(Connection& c) {
    if (!hasBookkeeping(c)) return {};
    const QList<QString> names = c.fetchColumn<QString>(
        QStringLiteral("SELECT identifier FROM \"%1\"").arg(QLatin1String(Migrator::tableName)));
    return QSet<QString>(names.begin(), names.end());
}

} // namespace

// Walks the registered list, so the result is in registration order and leaves out recorded names
// that are not registered here.
QStringList Migrator::appliedIdentifiers(DatabaseWriter& writer) const {
    const QSet<QString> done = writer.read([](Connection& c) { return applied(c); });
    QStringList result;
    for (const Migration& m : migrations_)
        if (done.contains(m.identifier)) result.append(m.identifier);
    return result;
}

void Migrator::migrate(DatabaseWriter& writer) const {
    run(writer, static_cast<qsizetype>(migrations_.size()));
}

// With a, b and c registered, b is found at i = 1 and run gets a count of 2, which covers a and b.
// Later migrations that are already applied are not undone.
void Migrator::migrate(DatabaseWriter& writer, const QString& lastIdentifier) const {
    for (std::size_t i = 0; i < migrations_.size(); ++i)
        if (migrations_[i].identifier == lastIdentifier) return run(writer, static_cast<qsizetype>(i + 1));
    throw DatabaseError::misuse(QStringLiteral("no migration \"%1\"").arg(lastIdentifier));
}

void Migrator::run(DatabaseWriter& writer, qsizetype count) const {
    writer.writeWithoutTransaction([&](Connection& c) {
        // A library with nothing pending is not written: opening it needs no write lock.
        if (!hasBookkeeping(c)) c.execute(createBookkeeping);
        const QSet<QString> done = applied(c);
        for (qsizetype i = 0; i < count; ++i) {
            const Migration& m = migrations_[static_cast<std::size_t>(i)];
            if (done.contains(m.identifier)) continue;
            const bool checked = m.foreignKeys == ForeignKeys::offThenChecked;
            // Enforcement can only be switched outside a transaction.
            if (checked) c.execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            try {
                // IMMEDIATE takes the write lock up front, so a locked database fails here and not
                // at the migration's first write.
                c.execute(QStringLiteral("BEGIN IMMEDIATE"));
                m.migrate(c);
                if (checked && c.exists(QStringLiteral("PRAGMA foreign_key_check")))
                    throw DatabaseError(
                        DatabaseError::Kind::sqlite, SQLITE_CONSTRAINT_FOREIGNKEY,
                        QStringLiteral("FOREIGN KEY constraint failed in migration %1").arg(m.identifier));
                c.execute(QStringLiteral("INSERT INTO \"%1\" (identifier) VALUES (?)")
                              .arg(QLatin1String(tableName)),
                          args(m.identifier));
                c.execute(QStringLiteral("COMMIT"));
            } catch (...) {
                // No transaction is open when BEGIN itself failed or SQLite already rolled back on
                // its own; a ROLLBACK would then be an error.
                if (c.isInTransaction()) {
                    try {
                        // A failure here is swallowed so that the rethrow below carries the
                        // original error.
                        c.execute(QStringLiteral("ROLLBACK"));
                    } catch (const DatabaseError&) {
                    }
                }
                c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
                throw;
            }
            c.execute(QStringLiteral("PRAGMA foreign_keys = ON"));
        }
    });
}

} // namespace sql
