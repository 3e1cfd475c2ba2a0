#pragma once

#include "Sql/DatabaseWriter.h"

#include <condition_variable>
#include <mutex>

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

protected:
    DatabaseChanges run(Access access, const std::function<void(Connection&)>& body) override;

private:
    DatabasePool(QString path, Configuration configuration);
    std::unique_ptr<Connection> acquireReader();
    void releaseReader(std::unique_ptr<Connection> reader);
    ConnectionOptions readerOptions() const;
    // How long a write on the calling thread waits for another process's lock.
    std::chrono::milliseconds writePatience() const;

    QString path_;
    Configuration configuration_;

    std::mutex writerMutex_;
    std::unique_ptr<Connection> writer_;

    std::mutex readersMutex_;
    std::condition_variable readerReleased_;
    std::vector<std::unique_ptr<Connection>> idleReaders_;
    int readerCount_ = 0;
};

} // namespace sql
