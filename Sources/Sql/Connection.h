#pragma once

#include "Sql/Region.h"
#include "Sql/Value.h"

#include <QHash>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace sql {

class Connection;
class Row;

// SQLite's storage classes as Row::storageClass() gives them (the values of SQLITE_INTEGER ...).
namespace StorageClass {
inline constexpr int none = 0; // a column the row lacks
inline constexpr int integer = 1;
inline constexpr int real = 2;
inline constexpr int text = 3;
inline constexpr int blob = 4;
inline constexpr int null = 5;
} // namespace StorageClass

struct ConnectionOptions {
    bool readOnly = false;
    bool create = false;      // create the file when it does not exist (read-write only)
    int busyTimeoutMs = 5000; // how long a statement waits for another process's lock
    bool noFollow = false;    // refuse a path that is a symbolic link
    // Called on every new connection before it is used: collations and functions the schema needs.
    std::function<void(Connection&)> prepare;
};

// One SQLite connection. Not thread-safe: the writers hand a connection to one thread at a time.
// Every statement goes through here, so the connection knows what each statement reads and what
// each committed transaction changed (for observation).
class Connection {
public:
    // Opens `path` (":memory:" for a private in-memory database). Foreign keys are enforced.
    // Throws DatabaseError when the file cannot be opened or is not a database.
    static std::unique_ptr<Connection> open(const QString& path, const ConnectionOptions& options);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    const QString& path() const { return path_; }

    // Runs one statement with its arguments, stepping it to the end.
    void execute(const QString& sql, const Arguments& arguments = {});
    // Runs several statements separated by ";" (no arguments).
    void executeScript(const QString& sql);

    // Calls `onRow` for each result row. The row is valid only during the call.
    void query(const QString& sql, const Arguments& arguments, const std::function<void(const Row&)>& onRow);
    // As query, but ends the statement after the first row for which `onRow` returns false: for
    // reads that need only the first rows of a long result.
    void queryWhile(const QString& sql, const Arguments& arguments,
                    const std::function<bool(const Row&)>& onRow);

    // The first column of every row / of the first row.
    template <class T> QList<T> fetchColumn(const QString& sql, const Arguments& arguments = {});
    template <class T> std::optional<T> fetchValue(const QString& sql, const Arguments& arguments = {});
    bool exists(const QString& sql, const Arguments& arguments = {});

    qint64 lastInsertRowid() const;
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    bool isInTransaction() const;
    // How long a statement waits for another process's lock from now on.
    void setBusyTimeout(int milliseconds);

    // The primary-key columns of `table` in key order (empty when it has none). Cached.
    QStringList primaryKey(const QString& table);

    // Observation support: while recording, every stepped statement adds what it reads.
    void beginRegionRecording(DatabaseRegion* into) { recording_ = into; }
    void endRegionRecording() { recording_ = nullptr; }
    // The changes of the transactions committed since the last call.
    DatabaseChanges takeCommittedChanges();
    // From now on the changes name each row inserted, updated or deleted in `table` (by rowid).
    void trackRows(const QString& table);

    class Statement;
    struct Lease;

private:
    explicit Connection(sqlite3* db, QString path);

    Lease statement(const QString& sql);
    template <class OnRow> void run(const QString& sql, const Arguments& arguments, const OnRow& onRow);
    std::unique_ptr<Statement> prepare(const QString& sql, const char** tail = nullptr, int length = -1);
    void statementFinished();
    [[noreturn]] void fail(int code, const QString& sql) const;

    static int authorize(void* self, int action, const char* a3, const char* a4, const char* dbName,
                         const char*);
    static void updateHook(void* self, int op, const char* dbName, const char* table, long long rowid);
    static void rollbackHook(void* self);

    sqlite3* db_;
    QString path_;
    std::unordered_map<QString, std::unique_ptr<Statement>> cache_;
    QHash<QString, QStringList> primaryKeys_;
    Statement* preparing_ = nullptr; // statement whose compilation the authorizer describes
    Statement* stepping_ = nullptr;  // statement being stepped (owner of update-hook events)
    DatabaseRegion* recording_ = nullptr;
    bool droppingTable_ = false;
    QSet<QString> trackedRows_; // lower case
    DatabaseChanges pending_;
    DatabaseChanges committed_;
    // Tables of the last update-hook calls; insertNoted: pending_ holds an insert or delete of it.
    struct HookTable {
        QByteArray raw;
        QString name;
        QString lower;
        bool insertNoted = false;
    };
    std::vector<HookTable> hookTables_;

    friend class Row;
};

// While it lives, the statements of `connection` fail (SQLite's "interrupted", thrown as
// DatabaseError) once `stop` holds, asked every few thousand steps: for long reads that must end
// when the program quits.
class InterruptWhen {
public:
    InterruptWhen(Connection& connection, std::function<bool()> stop);
    ~InterruptWhen();
    InterruptWhen(const InterruptWhen&) = delete;
    InterruptWhen& operator=(const InterruptWhen&) = delete;
    // Whether a statement was stopped.
    bool stopped() const { return stopped_; }

private:
    static int progress(void* self);
    Connection& connection_;
    std::function<bool()> stop_;
    bool stopped_ = false;
};

// One result row of a stepping statement, read by column index or name (names compare
// case-insensitively, as SQLite's do).
class Row {
public:
    int count() const;
    QString name(int index) const;
    Value value(int index) const;
    std::optional<int> index(const QString& name) const;
    bool has(const QString& name) const { return index(name).has_value(); }

    // The same as Codec<T>::decode(value(index)), but a column in the storage class the type is
    // usually stored as is read straight from the statement, without building a Value.
    template <class T> T get(int index) const { return get<T>(cell(index), index); }
    // A column the row lacks reads as absent for an optional and fails otherwise.
    template <class T> T get(const QString& name) const;

    // One column as stored, taken once for several looks by readers of many rows: its storage
    // class (StorageClass) and the bytes of a TEXT (UTF-8) or BLOB, valid until the statement
    // moves on.
    struct Cell {
        void* value = nullptr; // the column's sqlite3_value; none for a column the row lacks
        int storageClass = StorageClass::none;
        QByteArrayView bytes() const;
    };
    Cell cell(int index) const;
    // get<T>(index) with the column's cell already taken.
    template <class T> T get(const Cell& cell, int index) const;
    int storageClass(int index) const { return cell(index).storageClass; }
    QByteArrayView bytes(int index) const { return cell(index).bytes(); }

private:
    friend class Connection;
    explicit Row(Connection::Statement* statement) : statement_(statement) {}

    enum class Fast { done, null, other };
    // The cell when it is stored in the type's usual storage class (an INTEGER for integers and
    // Booleans, REAL or INTEGER for doubles, TEXT for texts, a 16-byte BLOB for ids, the stored
    // date text for dates); `null` for NULL, `other` for anything else, which the general way
    // then reads or refuses.
    static Fast read(const Cell& cell, bool& into);
    static Fast read(const Cell& cell, qint64& into);
    static Fast read(const Cell& cell, double& into);
    static Fast read(const Cell& cell, QString& into);
    static Fast read(const Cell& cell, QUuid& into);
    static Fast read(const Cell& cell, QDateTime& into);
    Connection::Statement* statement_;
};

template <class T> struct IsOptional : std::false_type { using Value = T; };
template <class T> struct IsOptional<std::optional<T>> : std::true_type { using Value = T; };

template <class T> T Row::get(const Cell& cell, int index) const {
    using Plain = typename IsOptional<T>::Value;
    if constexpr (std::is_same_v<Plain, bool> || std::is_same_v<Plain, double> ||
                  std::is_same_v<Plain, QString> || std::is_same_v<Plain, QUuid> ||
                  std::is_same_v<Plain, QDateTime> || std::is_integral_v<Plain>) {
        using Read =
            std::conditional_t<std::is_integral_v<Plain> && !std::is_same_v<Plain, bool>, qint64, Plain>;
        Read stored{};
        switch (read(cell, stored)) {
        case Fast::done:
            return static_cast<Plain>(std::move(stored));
        case Fast::null:
            if constexpr (IsOptional<T>::value) return std::nullopt;
            break;
        case Fast::other:
            break;
        }
    }
    // Any other storage class, and a column the row lacks, take the general way with its errors.
    return Codec<T>::decode(value(index));
}

template <class T> T Row::get(const QString& name) const {
    const std::optional<int> i = index(name);
    if (!i) {
        if constexpr (IsOptional<T>::value)
            return std::nullopt;
        else
            throw DatabaseError::decoding(QStringLiteral("no column \"%1\"").arg(name));
    }
    try {
        return get<T>(*i);
    } catch (const DatabaseError& e) {
        throw DatabaseError::decoding(QStringLiteral("column \"%1\": %2").arg(name, e.message()));
    }
}

template <class T> QList<T> Connection::fetchColumn(const QString& sql, const Arguments& arguments) {
    QList<T> result;
    query(sql, arguments, [&](const Row& row) { result.append(row.get<T>(0)); });
    return result;
}

template <class T> std::optional<T> Connection::fetchValue(const QString& sql, const Arguments& arguments) {
    std::optional<T> result;
    bool first = true;
    query(sql, arguments, [&](const Row& row) {
        if (first) result = row.get<T>(0);
        first = false;
    });
    return result;
}

// Quotes a table or column name for SQL text.
QString quoteIdentifier(const QString& name);

} // namespace sql
