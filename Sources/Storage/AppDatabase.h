#pragma once

#include "Sql/DatabaseWriter.h"
#include "Sql/Migrator.h"
#include "Storage/StorageError.h"

#include <QString>
#include <memory>

namespace storage {

// The single entry to the library database. Every operation is a synchronous, throwing call
// that runs exactly one read or one write transaction (a failed write leaves nothing behind);
// all of them may be called from any thread. Static builders that take an open
// sql::Connection run inside their caller's transaction.
class AppDatabase {
public:
    // Creates the folder (0700), creates the file 0600 when it is new, opens it as a pool
    // (write-ahead logging, foreign keys on every connection), runs the pending migrations and
    // tightens the permissions of the file and its "-wal"/"-shm" companions to 0600.
    // Throws support::Error (sql::DatabaseError, or FileError for the folder).
    static std::shared_ptr<AppDatabase> open(const QString& path);

    // Opens an existing file for reading only, without migrating, creating or changing
    // anything; falls back to a single connection when a pool cannot be opened. Every write
    // fails. Throws when the file cannot be opened.
    static std::shared_ptr<AppDatabase> openReadOnly(const QString& path);

    // A new private in-memory database, migrated; each call gives an independent one.
    static std::shared_ptr<AppDatabase> inMemory();

    // <Application Support>/veskara/veskara.sqlite (the data folder is its folder).
    static QString defaultURL();

    // The 29 migrations of the library schema, in order.
    static const sql::Migrator& migrator();

    // The configuration every connection to the library needs (collation, functions).
    static sql::Configuration configuration(bool readOnly = false);

    // ---- Self contact, contacts and settings (ContactStore.cpp) ----
    // ---- end contacts ----

    // ---- Meeting and transcript records (MeetingRecordStore.cpp) ----
    // ---- end meeting records ----

    // ---- Organisation, task, summary and dictionary records (OrganisationStore.cpp) ----
    // ---- end organisation records ----

    // ---- Usage and cost ledger (Usage.cpp) ----
    // ---- end usage ----

    sql::DatabaseWriter& writer() const { return *writer_; }
    const std::shared_ptr<sql::DatabaseWriter>& sharedWriter() const { return writer_; }

    explicit AppDatabase(std::shared_ptr<sql::DatabaseWriter> writer) : writer_(std::move(writer)) {}

private:
    std::shared_ptr<sql::DatabaseWriter> writer_;
};

// A file-system failure while preparing the data folder.
class FileError : public support::Error {
public:
    FileError(QString path, int errorNumber) : path_(std::move(path)), errno_(errorNumber) {}
    QString description() const override;
    const QString& path() const { return path_; }
    int errorNumber() const { return errno_; }

private:
    QString path_;
    int errno_;
};

} // namespace storage
