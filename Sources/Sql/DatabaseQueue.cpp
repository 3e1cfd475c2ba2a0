/*
 * Runs each read and write on a single connection, one after another under one mutex. The two
 * factories open that connection and hand it over for good; run then takes the lock, turns away
 * writes on a read-only database and leaves begin, commit and rollback to runInTransaction.
 */
#include "DatabaseQueue.h"

#include <sqlite3.h>

namespace sql {

DatabaseQueue::DatabaseQueue(std::unique_ptr<Connection> connection, bool readOnly)
    : connection_(std::move(connection)), readOnly_(readOnly) {}

DatabaseQueue::~DatabaseQueue() = default;

std::shared_ptr<DatabaseQueue> DatabaseQueue::open(const QString& path, const Configuration& configuration) {
    ConnectionOptions options;
    options.readOnly = configuration.readOnly;
    options.create = !configuration.readOnly;
    options.busyTimeoutMs = configuration.busyTimeoutMs;
    options.prepare = configuration.prepare;
    return std::shared_ptr<DatabaseQueue>(
        new DatabaseQueue(Connection::open(path, options), configuration.readOnly));
}

std::shared_ptr<DatabaseQueue> DatabaseQueue::inMemory(const Configuration& configuration) {
    ConnectionOptions options;
    options.create = true;
    options.prepare = configuration.prepare;
    return std::shared_ptr<DatabaseQueue>(
        new DatabaseQueue(Connection::open(QStringLiteral(":memory:"), options), false));
}

DatabaseChanges DatabaseQueue::run(Access access, const std::function<void(Connection&)>& body) {
    std::lock_guard lock(mutex_);
    Connection& c = *connection_;
    // Tested before any statement runs, so a refused write leaves the connection untouched.
    if (access != Access::read && readOnly_)
        throw DatabaseError(DatabaseError::Kind::sqlite, SQLITE_READONLY,
                            QStringLiteral("attempt to write a readonly database"));
    const bool reading = access == Access::read;
    if (reading) c.execute(QStringLiteral("PRAGMA query_only = 1"));
    // Declared after the lock, so it is destroyed first: query_only is switched back while the
    // mutex is still held, and the next write never finds it on from this read. A read-only
    // database leaves it on. An error is swallowed because a throw from this destructor, perhaps
    // during unwinding, would end the program.
    struct QueryOnlyOff {
        Connection& c;
        bool active;
        ~QueryOnlyOff() {
            if (!active) return;
            try {
                c.execute(QStringLiteral("PRAGMA query_only = 0"));
            } catch (const DatabaseError&) {
            }
        }
    } restore{c, reading && !readOnly_};
    return runInTransaction(c, access, body);
}

} // namespace sql
