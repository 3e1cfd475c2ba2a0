#include "DatabasePool.h"

#include <sqlite3.h>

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
    const auto mode = pool->writer_->fetchValue<QString>(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!mode || mode->compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw DatabaseError(DatabaseError::Kind::sqlite, SQLITE_ERROR,
                            QStringLiteral("cannot switch to write-ahead logging"));
    return pool;
}

std::unique_ptr<Connection> DatabasePool::acquireReader() {
    std::unique_lock lock(readersMutex_);
    readerReleased_.wait(
        lock, [&] { return !idleReaders_.empty() || readerCount_ < configuration_.maximumReaderCount; });
    if (!idleReaders_.empty()) {
        auto reader = std::move(idleReaders_.back());
        idleReaders_.pop_back();
        return reader;
    }
    ++readerCount_;
    lock.unlock();
    try {
        return Connection::open(path_, readerOptions());
    } catch (...) {
        lock.lock();
        --readerCount_;
        readerReleased_.notify_one();
        throw;
    }
}

void DatabasePool::releaseReader(std::unique_ptr<Connection> reader) {
    {
        std::lock_guard lock(readersMutex_);
        idleReaders_.push_back(std::move(reader));
    }
    readerReleased_.notify_one();
}

DatabaseChanges DatabasePool::run(Access access, const std::function<void(Connection&)>& body) {
    if (access == Access::read) {
        auto reader = acquireReader();
        struct Release {
            DatabasePool* pool;
            std::unique_ptr<Connection>& reader;
            ~Release() { pool->releaseReader(std::move(reader)); }
        } release{this, reader};
        return runInTransaction(*reader, access, body);
    }
    if (!writer_)
        throw DatabaseError(DatabaseError::Kind::sqlite, SQLITE_READONLY,
                            QStringLiteral("attempt to write a readonly database"));
    std::lock_guard lock(writerMutex_);
    return runInTransaction(*writer_, access, body);
}

} // namespace sql
