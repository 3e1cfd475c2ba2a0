/*
 * Shares one database file between a single writer connection and a bounded set of readers, opened
 * on demand and reused. run() checks for closing and damage, then runOn() borrows a reader or
 * locks the writer and runs the body on it. Corruption met on the way is remembered and bars later
 * writes, while reads may go on. Because damageMutex_ is taken inside writerMutex_, writerMutex_
 * must not be awaited while damageMutex_ is held.
 */
#include "DatabasePool.h"

#include <QCoreApplication>
#include <QThread>
#include <algorithm>
#include <sqlite3.h>
#include <thread>

namespace sql {

DatabasePool::DatabasePool(QString path, Configuration configuration)
    : path_(std::move(path)), configuration_(std::move(configuration)) {}

DatabasePool::~DatabasePool() = default;

ConnectionOptions DatabasePool::readerOptions() const {
    ConnectionOptions options;
    options.readOnly = true;
    options.busyTimeoutMs = configuration_.busyTimeoutMs;
    options.noFollow = configuration_.noFollow;
    options.prepare = configuration_.prepare;
    return options;
}

std::shared_ptr<DatabasePool> DatabasePool::open(const QString& path, const Configuration& configuration) {
    std::shared_ptr<DatabasePool> pool(new DatabasePool(path, configuration));
    if (configuration.readOnly) {
        // Opening one reader now makes a missing or broken file fail here.
        pool->releaseReader(pool->acquireReader());
        return pool;
    }
    ConnectionOptions options;
    options.create = true;
    options.busyTimeoutMs = configuration.busyTimeoutMs;
    options.noFollow = configuration.noFollow;
    options.prepare = configuration.prepare;
    pool->writer_ = Connection::open(path, options);
    // SQLite can refuse the switch without an error, by answering with the mode still in force, so
    // the answer itself is compared; an in-memory database, for one, answers "memory" and is
    // turned away here.
    const auto mode = pool->writer_->fetchValue<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(DatabaseError::Kind::sqlite, SQLITE_ERROR,
                            QStringLiteral("cannot switch to write-ahead logging"));
    return pool;
}

std::unique_ptr<Connection> DatabasePool::acquireReader() {
    std::unique_lock lock(readersMutex_);
    readerReleased_.wait(lock, [&] {
        return closed_ || !idleReaders_.empty() || readerCount_ < configuration_.maximumReaderCount;
    });
    if (closed_) throw DatabaseError::misuse(QStringLiteral("the database is closed"));
    if (!idleReaders_.empty()) {
        auto reader = std::move(idleReaders_.back());
        idleReaders_.pop_back();
        busyReaders_.push_back(reader.get());
        return reader;
    }
    // The slot is counted before the mutex is released, so threads opening at the same time stay
    // within the maximum: with a limit of 4 and 3 open, a second caller finds 4 and waits. Opening
    // happens unlocked, so other readers can come back meanwhile.
    ++readerCount_;
    lock.unlock();
    std::unique_ptr<Connection> reader;
    try {
        reader = Connection::open(path_, readerOptions());
    } catch (...) {
        lock.lock();
        // Without giving the slot back, each failed open would shrink the pool for good.
        --readerCount_;
        readerReleased_.notify_all();
        throw;
    }
    lock.lock();
    busyReaders_.push_back(reader.get());
    return reader;
}

void DatabasePool::releaseReader(std::unique_ptr<Connection> reader) {
    {
        std::lock_guard lock(readersMutex_);
        busyReaders_.erase(std::remove(busyReaders_.begin(), busyReaders_.end(), reader.get()), busyReaders_.end());
        idleReaders_.push_back(std::move(reader));
    }
    readerReleased_.notify_all();
}

// The limit covers the readers alone: the wait for writerMutex_ afterwards lasts until a running
// write ends. Returns false when a reader was still out at the limit.
bool DatabasePool::close(std::chrono::milliseconds limit) {
    std::unique_lock readers(readersMutex_);
    closed_ = true;
    readerReleased_.notify_all();
    // SQLite forgets an interruption that comes between two statements of a read: repeated until
    // every reader is back.
    const auto until = std::chrono::steady_clock::now() + limit;
    bool idle = false;
    for (;;) {
        // A reader still being opened is in readerCount_ but in neither list, so it too keeps the
        // pool from counting as idle.
        idle = int(idleReaders_.size()) == readerCount_;
        if (idle || std::chrono::steady_clock::now() >= until) break;
        for (Connection* reader : busyReaders_) sqlite3_interrupt(reader->handle());
        readerReleased_.wait_for(readers, std::chrono::milliseconds(20));
    }
    readerCount_ -= int(idleReaders_.size());
    idleReaders_.clear();
    readers.unlock();
    std::lock_guard writer(writerMutex_);
    writer_.reset();
    return idle;
}

bool DatabasePool::damaged() const {
    std::lock_guard lock(damageMutex_);
    return damage_.has_value();
}

// A handler set after the damage is called at once. Handlers run with damageMutex_ held and so
// must not wait for a thread that needs it.
void DatabasePool::onDamaged(std::function<void(const DatabaseError&)> handler) {
    std::lock_guard lock(damageMutex_);
    damageHandler_ = std::move(handler);
    if (damage_ && damageHandler_) damageHandler_(*damage_);
}

void DatabasePool::noteDamage(const DatabaseError& error) {
    {
        std::lock_guard lock(damageMutex_);
        if (damage_) return;
        damage_ = error;
        if (damageHandler_) damageHandler_(error);
    }
    // What the log holds stays in the log: the file is left as the damage found it.
    std::lock_guard lock(writerMutex_);
    if (writer_) sqlite3_db_config(writer_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

// Damage is recorded before the hold ends: a writer in runOn()'s retry loop that sees held_ false
// then finds damage_ set and does not begin its transaction.
void DatabasePool::refuse(const DatabaseError& error) {
    noteDamage(error);
    held_ = false;
}

void DatabasePool::holdWrites() {
    std::lock_guard lock(writerMutex_);
    held_ = true;
    if (writer_) sqlite3_db_config(writer_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
}

void DatabasePool::releaseWrites() {
    std::lock_guard lock(writerMutex_);
    // The hold ends even when damaged, but the writer then stays set not to checkpoint on close.
    if (!held_.exchange(false) || damaged()) return;
    if (writer_) sqlite3_db_config(writer_->handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
}

namespace {

// Carries SQLITE_BUSY so that isBusy() holds and runOn()'s loop retries it like a foreign lock.
DatabaseError heldError() {
    return DatabaseError(DatabaseError::Kind::sqlite, SQLITE_BUSY, QStringLiteral("the library is still being checked"));
}

} // namespace

DatabaseChanges DatabasePool::run(Access access, const std::function<void(Connection&)>& body) {
    if (closed_) throw DatabaseError::misuse(QStringLiteral("the database is closed"));
    if (access != Access::read) {
        std::lock_guard lock(damageMutex_);
        if (damage_) throw *damage_;
    }
    try {
        return runOn(access, body);
    } catch (const DatabaseError& error) {
        // runOn() has unwound and dropped writerMutex_ by now, so noteDamage() can lock it.
        if (error.kind() == DatabaseError::Kind::sqlite &&
            (error.primaryResultCode() == SQLITE_CORRUPT || error.primaryResultCode() == SQLITE_NOTADB))
            noteDamage(error);
        throw;
    }
}

DatabaseChanges DatabasePool::runOn(Access access, const std::function<void(Connection&)>& body) {
    if (access == Access::read) {
        auto reader = acquireReader();
        // Returns the reader on every way out, also when the body throws. Declared after `reader`,
        // it is destroyed first, while the pointer it refers to still lives.
        struct Release {
            DatabasePool* pool;
            std::unique_ptr<Connection>& reader;
            ~Release() { pool->releaseReader(std::move(reader)); }
        } release{this, reader};
        return runInTransaction(*reader, access, body);
    }
    if (configuration_.readOnly)
        throw DatabaseError(DatabaseError::Kind::sqlite, SQLITE_READONLY,
                            QStringLiteral("attempt to write a readonly database"));
    const auto closed = [] { return DatabaseError::misuse(QStringLiteral("the database is closed")); };
    const std::chrono::milliseconds patience = writePatience();
    if (access == Access::writeWithoutTransaction) {
        std::lock_guard lock(writerMutex_);
        if (!writer_) throw closed();
        if (held_) throw heldError();
        writer_->setBusyTimeout(static_cast<int>(patience.count()));
        return runInTransaction(*writer_, access, body);
    }
    // The wait for another process's lock happens outside the writer's mutex: a write of this
    // process that could run meanwhile must not queue behind it, least of all the main thread's.
    using Steady = std::chrono::steady_clock;
    const Steady::time_point started = Steady::now();
    std::chrono::milliseconds pause{2};
    for (;;) {
        std::unique_lock lock(writerMutex_);
        if (!writer_) throw closed();
        // With no timeout BEGIN IMMEDIATE reports a foreign lock at once, instead of sleeping
        // inside SQLite with the mutex held.
        writer_->setBusyTimeout(0);
        try {
            // A check that has not passed yet holds the file as another program's lock would.
            if (held_) throw heldError();
            {
                std::lock_guard damage(damageMutex_);
                if (damage_) throw *damage_;
            }
            writer_->execute(QStringLiteral("BEGIN IMMEDIATE"));
        } catch (const DatabaseError& error) {
            if (!error.isBusy()) throw;
            lock.unlock();
            const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Steady::now() - started);
            if (waited >= patience) throw;
            // The pause doubles from 2 ms up to 100 ms, cut to the time left. With a patience of
            // 10 ms the sleeps are about 2, 4 and 4 ms, then one last try; with 0 the first
            // failure is thrown.
            std::this_thread::sleep_for(std::min(pause, patience - waited));
            pause = std::min(pause * 2, std::chrono::milliseconds(100));
            continue;
        }
        // Holding the lock, a statement waits only in SQLite's rare cases (a checkpoint elsewhere).
        writer_->setBusyTimeout(static_cast<int>(patience.count()));
        return runInTransaction(*writer_, access, body, true);
    }
}

// A patience set through BusyPatience wins outright; else the main thread gets the smaller of both
// settings: 5000 and 250 give 250, 5000 and 8000 stay 5000.
std::chrono::milliseconds DatabasePool::writePatience() const {
    if (const auto patience = BusyPatience::current()) return *patience;
    std::chrono::milliseconds patience(configuration_.busyTimeoutMs);
    const QCoreApplication* application = QCoreApplication::instance();
    if (configuration_.mainThreadBusyTimeoutMs && application && QThread::currentThread() == application->thread())
        patience = std::min(patience, std::chrono::milliseconds(*configuration_.mainThreadBusyTimeoutMs));
    return patience;
}

} // namespace sql
