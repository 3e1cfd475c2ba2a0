#pragma once

#include "Sql/Connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <vector>

namespace sql {

class ObservationCore;

// Told of every write of a database, on the writing thread while it holds the writer's
// connection: when the write begins (inside its transaction, before its body) and when it has
// committed (outside any transaction), with what it changed. Nothing follows a write that rolled
// back. Observers may run statements on the connection and must not throw.
class WriteObserver {
public:
    virtual ~WriteObserver();
    virtual void writeBegan(Connection& connection) = 0;
    // After the body of a write transaction, before its commit: what is written here commits
    // with the body's changes (and goes with them when the commit fails).
    virtual void writeEnding(Connection& connection) { (void)connection; }
    virtual void writeCommitted(Connection& connection, const DatabaseChanges& changes) = 0;
};

// How a database opens its connections.
struct Configuration {
    bool readOnly = false;
    int maximumReaderCount = 5;
    int busyTimeoutMs = 5000;
    // When set, the most a write on the application's main thread waits for another process's
    // lock (at most busyTimeoutMs): its event loop must not stall behind a program that keeps the
    // database locked.
    std::optional<int> mainThreadBusyTimeoutMs;
    // Refuse a path that is a symbolic link (a file another program may have pointed elsewhere).
    bool noFollow = false;
    // Runs on every connection the database opens (collations, functions).
    std::function<void(Connection&)> prepare;
};

// While it lives, writes on its thread wait at most `patience` for another process's lock (in
// place of the configuration's time-outs) before they fail with SQLite's "busy": for a worker
// that retries itself and says meanwhile that it waits.
class BusyPatience {
public:
    explicit BusyPatience(std::chrono::milliseconds patience);
    ~BusyPatience();
    BusyPatience(const BusyPatience&) = delete;
    BusyPatience& operator=(const BusyPatience&) = delete;
    static std::optional<std::chrono::milliseconds> current();

private:
    std::optional<std::chrono::milliseconds> previous_;
};

// The one way to reach a database: reads and writes as whole transactions.
//  - read(body): a read transaction; `body` sees one consistent snapshot of committed data.
//  - write(body): a write transaction on the single writer; writes of the process are serialised.
//    It commits when `body` returns and rolls back when it throws (the error is rethrown), so a
//    failed write leaves nothing behind.
// Accesses never nest: calling read or write from inside a body of the same database throws
// DatabaseError (misuse). Safe to use from any thread.
class DatabaseWriter : public std::enable_shared_from_this<DatabaseWriter> {
public:
    virtual ~DatabaseWriter();

    template <class F> auto read(F&& body) -> std::invoke_result_t<F, Connection&>;
    template <class F> auto write(F&& body) -> std::invoke_result_t<F, Connection&>;
    // For the migrator: the writer connection outside any transaction; `body` manages them.
    void writeWithoutTransaction(const std::function<void(Connection&)>& body);

    // A read that also reports the tables and columns its statements touched.
    DatabaseRegion readTracking(const std::function<void(Connection&)>& body);

    virtual bool isReadOnly() const = 0;

    // Observations are told of every committed change (see ValueObservation.h).
    void addObserver(const std::shared_ptr<ObservationCore>& observer);
    // Kept only as long as something else holds it.
    void addWriteObserver(const std::shared_ptr<WriteObserver>& observer);

protected:
    enum class Access { read, write, writeWithoutTransaction };
    // Runs `body` on a suitable connection inside the transaction `access` asks for and returns
    // the changes committed by it.
    virtual DatabaseChanges run(Access access, const std::function<void(Connection&)>& body) = 0;

    // Runs `body` on `c` inside the transaction `access` asks for (none for
    // writeWithoutTransaction): commit on return, rollback on any exception. Tells the write
    // observers of a write. Returns what the committed transactions changed.
    // `begun`: the caller has begun the write transaction already.
    DatabaseChanges runInTransaction(Connection& c, Access access,
                                     const std::function<void(Connection&)>& body, bool begun = false);

private:
    DatabaseChanges guardedRun(Access access, const std::function<void(Connection&)>& body);
    void publish(const DatabaseChanges& changes);

    std::vector<std::shared_ptr<WriteObserver>> writeObservers();

    std::mutex observersMutex_;
    std::vector<std::weak_ptr<ObservationCore>> observers_;
    std::vector<std::weak_ptr<WriteObserver>> writeObservers_;
};

template <class F> auto DatabaseWriter::read(F&& body) -> std::invoke_result_t<F, Connection&> {
    using R = std::invoke_result_t<F, Connection&>;
    if constexpr (std::is_void_v<R>) {
        guardedRun(Access::read, [&](Connection& c) { body(c); });
    } else {
        std::optional<R> result;
        guardedRun(Access::read, [&](Connection& c) { result.emplace(body(c)); });
        return std::move(*result);
    }
}

template <class F> auto DatabaseWriter::write(F&& body) -> std::invoke_result_t<F, Connection&> {
    using R = std::invoke_result_t<F, Connection&>;
    if constexpr (std::is_void_v<R>) {
        publish(guardedRun(Access::write, [&](Connection& c) { body(c); }));
    } else {
        std::optional<R> result;
        publish(guardedRun(Access::write, [&](Connection& c) { result.emplace(body(c)); }));
        return std::move(*result);
    }
}

} // namespace sql
