#pragma once

#include "Sql/DatabaseWriter.h"

#include "Sql/DatabaseError.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>

namespace sql {

// A database file in write-ahead-log mode: one writer connection, and up to
// `maximumReaderCount` reader connections so reads run beside the writer and each other.
// Read-only pools have no writer; every write fails with DatabaseError.
class DatabasePool final : public DatabaseWriter {
public:
    // Opens (read-write: creates) the file and switches it to write-ahead logging.
    // Throws DatabaseError when the file cannot be opened as a database.
    static std::shared_ptr<DatabasePool> open(const QString& path, const Configuration& configuration = {});
    ~DatabasePool() override;

    bool isReadOnly() const override { return configuration_.readOnly; }
    const QString& path() const { return path_; }

    // Once a read or write met SQLite's report of a damaged file (SQLITE_CORRUPT, SQLITE_NOTADB),
    // every later write fails with that error before it touches the file, and closing the writer
    // no longer copies the log into the file.
    bool damaged() const;
    // Closes every connection once the write under way has ended and the reads under way, which
    // are interrupted, have given theirs back (waiting at most `limit` for them); every read or
    // write after it fails. True when every connection closed (the last to close copies the log
    // into the file and removes it).
    bool close(std::chrono::milliseconds limit);
    // `handler` is told of that report once, on the thread that met it (at once when it was met
    // before); an empty one stops the telling. Quick: it runs under the pool's lock.
    void onDamaged(std::function<void(const DatabaseError&)> handler);
    // Takes `error` for that report, as if a read had met it: a check that found the file unfit.
    void refuse(const DatabaseError& error);

    // While held, a write waits and fails as under another program's lock (SQLite's "busy"), and
    // closing the writer copies nothing of the log into the file: for a file whose check has not
    // passed yet. Reads go on.
    void holdWrites();
    void releaseWrites();
    bool writesHeld() const { return held_; }

protected:
    DatabaseChanges run(Access access, const std::function<void(Connection&)>& body) override;

private:
    DatabasePool(QString path, Configuration configuration);
    DatabaseChanges runOn(Access access, const std::function<void(Connection&)>& body);
    void noteDamage(const DatabaseError& error);
    std::unique_ptr<Connection> acquireReader();
    void releaseReader(std::unique_ptr<Connection> reader);
    ConnectionOptions readerOptions() const;
    // How long a write on the calling thread waits for another process's lock.
    std::chrono::milliseconds writePatience() const;

    QString path_;
    Configuration configuration_;

    std::mutex writerMutex_;
    std::unique_ptr<Connection> writer_;

    std::atomic<bool> closed_ = false;
    std::atomic<bool> held_ = false;
    std::mutex readersMutex_;
    std::condition_variable readerReleased_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
    std::vector<Connection*> busyReaders_;
    int readerCount_ = 0;

    mutable std::mutex damageMutex_;
    std::optional<DatabaseError> damage_;
    std::function<void(const DatabaseError&)> damageHandler_;
};

} // namespace sql
