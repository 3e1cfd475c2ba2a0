#pragma once

#include <QString>
#include <sqlite3.h>
#include <utility>

namespace testsupport {

// Another program's connection that holds a library file's write lock until released.
class LockHolder {
public:
    explicit LockHolder(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        locked_ = sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    ~LockHolder() {
        release();
        sqlite3_close_v2(db_);
    }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;
    bool locked() const { return locked_; }
    void release() {
        if (std::exchange(locked_, false)) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }

private:
    sqlite3* db_ = nullptr;
    bool locked_ = false;
};

} // namespace testsupport
