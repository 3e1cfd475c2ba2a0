#pragma once

#include "Sql/DatabasePool.h"

namespace sql {

// One connection, every access serialised on it: the in-memory database, and the fallback when
// a file cannot be opened as a pool. Reads run with writes refused (query_only).
class DatabaseQueue final : public DatabaseWriter {
public:
    static std::shared_ptr<DatabaseQueue> open(const QString& path, const Configuration& configuration = {});
    // A new private in-memory database; each call gives an independent one.
    static std::shared_ptr<DatabaseQueue> inMemory(const Configuration& configuration = {});
    ~DatabaseQueue() override;

    bool isReadOnly() const override { return readOnly_; }

protected:
    DatabaseChanges run(Access access, const std::function<void(Connection&)>& body) override;

private:
    DatabaseQueue(std::unique_ptr<Connection> connection, bool readOnly);

    std::mutex mutex_;
    std::unique_ptr<Connection> connection_;
    bool readOnly_;
};

} // namespace sql
