/*
 * Wraps the storage-specific run of a database with what its accesses share: refusal of nesting,
 * the transaction itself and the telling of observers. A public call passes through guardedRun to
 * run, which can use runInTransaction for begin, body and commit. Write observers are called
 * inside that, on the connection; observations are told by publish once the access has ended.
 */
#include "DatabaseWriter.h"

#include "Sql/ValueObservation.h"

namespace sql {

namespace {

// The databases whose access is running on this thread, to refuse nesting (it would deadlock
// on the writer or read outside the caller's transaction).
thread_local std::vector<const DatabaseWriter*> activeAccesses;

struct AccessScope {
    explicit AccessScope(const DatabaseWriter* w) {
        // Only the same database on the same thread is refused; a body may use another database. A
        // throw here comes before the push and skips the destructor, so the outer access keeps its
        // entry.
        for (const DatabaseWriter* active : activeAccesses)
            if (active == w) throw DatabaseError::misuse(QStringLiteral("database accesses must not nest"));
        activeAccesses.push_back(w);
    }
    ~AccessScope() { activeAccesses.pop_back(); }
};

} // namespace

namespace {
thread_local std::optional<std::chrono::milliseconds> threadPatience;
} // namespace

BusyPatience::BusyPatience(std::chrono::milliseconds patience) : previous_(threadPatience) {
    // Instances nest: with 200 ms outside and 50 ms inside, writes wait at most 50 ms until the
    // inner one ends, then 200 ms again.
    threadPatience = patience;
}

BusyPatience::~BusyPatience() {
    threadPatience = previous_;
}

std::optional<std::chrono::milliseconds> BusyPatience::current() {
    return threadPatience;
}

WriteObserver::~WriteObserver() = default;

DatabaseWriter::~DatabaseWriter() = default;

DatabaseChanges DatabaseWriter::guardedRun(Access access, const std::function<void(Connection&)>& body) {
    // Checked before run, which may block on a mutex that this very thread already holds.
    AccessScope scope(this);
    return run(access, body);
}

void DatabaseWriter::writeWithoutTransaction(const std::function<void(Connection&)>& body) {
    publish(guardedRun(Access::writeWithoutTransaction, body));
}

DatabaseRegion DatabaseWriter::readTracking(const std::function<void(Connection&)>& body) {
    DatabaseRegion region;
    guardedRun(Access::read, [&](Connection& c) {
        // Set up before recording begins, so a throwing body also ends it; the connection must not
        // keep a pointer to the local region.
        struct Recording {
            Connection& c;
            ~Recording() { c.endRegionRecording(); }
        } recording{c};
        c.beginRegionRecording(&region);
        body(c);
    });
    return region;
}

namespace {

void rollback(Connection& c) {
    // SQLite may already have rolled back on its own (e.g. after SQLITE_FULL).
    if (!c.isInTransaction()) return;
    try {
        c.execute(QStringLiteral("ROLLBACK"));
    } catch (const DatabaseError&) {
        // Nothing more can be done; the original error is what the caller needs.
    }
}

} // namespace

DatabaseChanges DatabaseWriter::runInTransaction(Connection& c, Access access,
                                                 const std::function<void(Connection&)>& body, bool begun) {
    // One list serves the whole write: an observer added meanwhile first hears of the next write,
    // and the shared pointers keep those listed alive until the end.
    const std::vector<std::shared_ptr<WriteObserver>> observers =
        access == Access::read ? std::vector<std::shared_ptr<WriteObserver>>() : writeObservers();
    try {
        // IMMEDIATE takes the write lock up front, so a busy database fails here and not halfway
        // through the body. DEFERRED takes no lock until the first read.
        if (access == Access::write && !begun) c.execute(QStringLiteral("BEGIN IMMEDIATE"));
        else if (access == Access::read) c.execute(QStringLiteral("BEGIN DEFERRED"));
        for (const auto& observer : observers)
            observer->writeBegan(c);
        body(c);
        if (access == Access::write)
            for (const auto& observer : observers)
                observer->writeEnding(c);
        if (access != Access::writeWithoutTransaction) c.execute(QStringLiteral("COMMIT"));
    } catch (...) {
        // Also reached when BEGIN itself failed; rollback then finds no transaction and does
        // nothing.
        if (access != Access::writeWithoutTransaction) rollback(c);
        c.takeCommittedChanges(); // drop what an earlier autocommit statement of a failed body noted
        throw;
    }
    // Taken before the observers run, so what they write in writeCommitted is not part of the
    // returned changes. The commit stands by now, hence outside the try.
    DatabaseChanges changes = c.takeCommittedChanges();
    for (const auto& observer : observers)
        observer->writeCommitted(c, changes);
    return changes;
}

void DatabaseWriter::addWriteObserver(const std::shared_ptr<WriteObserver>& observer) {
    std::lock_guard lock(observersMutex_);
    writeObservers_.push_back(observer);
}

std::vector<std::shared_ptr<WriteObserver>> DatabaseWriter::writeObservers() {
    std::vector<std::shared_ptr<WriteObserver>> live;
    std::lock_guard lock(observersMutex_);
    std::erase_if(writeObservers_, [&](const std::weak_ptr<WriteObserver>& weak) {
        auto strong = weak.lock();
        if (!strong) return true;
        live.push_back(std::move(strong));
        return false;
    });
    return live;
}

void DatabaseWriter::addObserver(const std::shared_ptr<ObservationCore>& observer) {
    std::lock_guard lock(observersMutex_);
    observers_.push_back(observer);
}

void DatabaseWriter::publish(const DatabaseChanges& changes) {
    if (changes.isEmpty()) return;
    std::vector<std::shared_ptr<ObservationCore>> live;
    {
        std::lock_guard lock(observersMutex_);
        std::erase_if(observers_, [&](const std::weak_ptr<ObservationCore>& weak) {
            auto strong = weak.lock();
            if (!strong || strong->isCancelled()) return true;
            live.push_back(std::move(strong));
            return false;
        });
    }
    // Called without the mutex, so an observer may add another from here without deadlock.
    for (const auto& observer : live)
        observer->databaseDidCommit(changes);
}

} // namespace sql
