#pragma once

#include "Support/Error.h"

#include <QString>
#include <string>

namespace sql {

// Every failure of the access layer: an SQLite result, a stored value that cannot be read as
// the type asked for, or a misuse of the layer (nested transactions, write on a read-only
// database). `description()` is German; `what()` names the SQLite code and message for logs,
// never bound values.
class DatabaseError : public support::Error {
public:
    enum class Kind { sqlite, decoding, misuse };

    DatabaseError(Kind kind, int resultCode, QString message, QString sql = {});

    static DatabaseError decoding(const QString& message);
    static DatabaseError misuse(const QString& message);

    Kind kind() const { return kind_; }
    // The extended SQLite result code (0 when the failure did not come from SQLite).
    int resultCode() const { return resultCode_; }
    // The primary SQLite result code (e.g. SQLITE_CONSTRAINT for every constraint failure).
    int primaryResultCode() const { return resultCode_ & 0xff; }
    const QString& message() const { return message_; }
    const QString& sql() const { return sql_; }

    QString description() const override;
    const char* what() const noexcept override;
    // Another process holds the library's lock (SQLite's "busy" or "locked").
    bool isBusy() const;

private:
    mutable std::string whatCache_;
    Kind kind_;
    int resultCode_;
    QString message_;
    QString sql_;
};

} // namespace sql
