#include "Connection.h"
#include "MemoryJournals.h"

#include "Support/PrivateTemporaryFolder.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <type_traits>

namespace sql {

// A prepared statement with what its compilation said about it.
class Connection::Statement {
public:
    Statement(sqlite3_stmt* stmt, QString sql) : stmt(stmt), sql(std::move(sql)) {}
    ~Statement() { sqlite3_finalize(stmt); }

    sqlite3_stmt* stmt;
    QString sql;
    bool inUse = false;
    DatabaseRegion reads;
    QHash<QString, QSet<QString>> updatedColumns; // table (lower case) -> columns (lower case)
    mutable std::optional<QHash<QString, int>> columnIndex;
    // The current row's columns as taken from SQLite, each once per row: a record's reader and
    // the record cache's digest both look at every column.
    struct TakenCell {
        quint64 row = 0;
        Row::Cell cell;
    };
    std::vector<TakenCell> cells;
    int columns = 0;  // of the current row
    quint64 row = 0; // counts the rows stepped to
};

struct Connection::Lease {
    Connection* connection;
    Statement* statement;
    std::unique_ptr<Statement> owned; // set when the cached one was busy (nested use)

    Lease(Connection* c, Statement* s, std::unique_ptr<Statement> o)
        : connection(c), statement(s), owned(std::move(o)) {
        statement->inUse = true;
    }
    Lease(Lease&& other) noexcept
        : connection(other.connection), statement(other.statement), owned(std::move(other.owned)) {
        other.statement = nullptr;
    }
    ~Lease() {
        if (!statement) return;
        sqlite3_reset(statement->stmt);
        sqlite3_clear_bindings(statement->stmt);
        statement->inUse = false;
        statement->columnIndex.reset(); // a schema change may change what "*" means
        connection->statementFinished();
    }
};

namespace {

// Puts back the statement that owned update-hook events before a nested or failed step.
struct SteppingScope {
    Connection::Statement*& slot;
    Connection::Statement* outer;
    explicit SteppingScope(Connection::Statement*& s) : slot(s), outer(s) {}
    ~SteppingScope() { slot = outer; }
};

bool isSystemTable(const char* table) {
    return table && std::strncmp(table, "sqlite_", 7) == 0;
}

// uuid_blob(text): the 16 bytes of a UUID written with or without hyphens; NULL otherwise.
// Lets a list of ids travel as one JSON argument and still meet the stored blobs.
void uuidBlob(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB && sqlite3_value_bytes(argv[0]) == 16) {
        sqlite3_result_value(context, argv[0]);
        return;
    }
    if (sqlite3_value_type(argv[0]) != SQLITE_TEXT) {
        sqlite3_result_null(context);
        return;
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int length = sqlite3_value_bytes(argv[0]);
    unsigned char bytes[16];
    int n = 0;
    int high = -1;
    for (int i = 0; i < length; ++i) {
        const char c = text[i];
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else if (c == '-')
            continue;
        else {
            sqlite3_result_null(context);
            return;
        }
        if (high < 0) {
            high = v;
        } else {
            if (n == 16) {
                sqlite3_result_null(context);
                return;
            }
            bytes[n++] = static_cast<unsigned char>(high << 4 | v);
            high = -1;
        }
    }
    if (n != 16 || high >= 0) {
        sqlite3_result_null(context);
        return;
    }
    sqlite3_result_blob(context, bytes, 16, SQLITE_TRANSIENT);
}

// Where SQLite puts its temporary files (a statement journal that outgrows its 64 KiB, a large
// sort, the copy of a library being vacuumed): the program's private folder, never the shared
// ones SQLite picks itself (/var/tmp, /tmp), as these files hold the library's pages. Without
// such a folder they stay in memory. Set once, before SQLite's first connection; the text stays.
bool placeTemporaryFiles() {
    const std::optional<QString> folder = support::privateTemporaryFolder();
    if (!folder) return false;
    sqlite3_temp_directory = sqlite3_mprintf("%s", QFile::encodeName(*folder).constData());
    return sqlite3_temp_directory != nullptr;
}

} // namespace

QString quoteIdentifier(const QString& name) {
    QString quoted = name;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

Connection::Connection(sqlite3* db, QString path) : db_(db), path_(std::move(path)) {}

Connection::~Connection() {
    cache_.clear();
    sqlite3_close_v2(db_);
}

std::unique_ptr<Connection> Connection::open(const QString& path, const ConnectionOptions& options) {
    static const bool temporaryFilesPlaced = placeTemporaryFiles();
    int flags = SQLITE_OPEN_NOMUTEX | (options.noFollow ? SQLITE_OPEN_NOFOLLOW : 0);
    if (options.readOnly)
        flags |= SQLITE_OPEN_READONLY;
    else
        flags |= SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, memoryJournalsVfs());
    if (rc != SQLITE_OK) {
        DatabaseError error(DatabaseError::Kind::sqlite, db ? sqlite3_extended_errcode(db) : rc,
                            QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close_v2(db);
        throw error;
    }
    std::unique_ptr<Connection> connection(new Connection(db, path));
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, options.busyTimeoutMs);
    sqlite3_set_authorizer(db, &Connection::authorize, connection.get());
    sqlite3_update_hook(db, &Connection::updateHook, connection.get());
    sqlite3_rollback_hook(db, &Connection::rollbackHook, connection.get());
    sqlite3_create_function_v2(db, "uuid_blob", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS,
                               nullptr, &uuidBlob, nullptr, nullptr, nullptr);
    connection->execute(QStringLiteral("PRAGMA foreign_keys = ON"));
    if (!temporaryFilesPlaced) connection->execute(QStringLiteral("PRAGMA temp_store = MEMORY"));
    if (options.prepare) options.prepare(*connection);
    // Fails here, not at the first real statement, when the file is no database.
    connection->execute(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    return connection;
}

void Connection::setBusyTimeout(int milliseconds) {
    sqlite3_busy_timeout(db_, milliseconds);
}

void Connection::fail(int code, const QString& sql) const {
    Q_UNUSED(code);
    throw DatabaseError(DatabaseError::Kind::sqlite, sqlite3_extended_errcode(db_),
                        QString::fromUtf8(sqlite3_errmsg(db_)), sql);
}

std::unique_ptr<Connection::Statement> Connection::prepare(const QString& sql, const char** tail,
                                                           int length) {
    const QByteArray utf8 = tail ? QByteArray() : sql.toUtf8();
    const char* text = tail ? *tail : utf8.constData();
    const int bytes = tail ? length : static_cast<int>(utf8.size());
    auto statement = std::make_unique<Statement>(nullptr, sql);
    preparing_ = statement.get();
    droppingTable_ = false;
    sqlite3_stmt* stmt = nullptr;
    const char* rest = nullptr;
    const int rc = sqlite3_prepare_v3(db_, text, bytes, tail ? 0 : SQLITE_PREPARE_PERSISTENT, &stmt, &rest);
    preparing_ = nullptr;
    if (rc != SQLITE_OK) fail(rc, sql);
    statement->stmt = stmt;
    if (tail) *tail = rest;
    return statement;
}

Connection::Lease Connection::statement(const QString& sql) {
    auto it = cache_.find(sql);
    if (it == cache_.end()) it = cache_.emplace(sql, prepare(sql)).first;
    Statement* cached = it->second.get();
    if (!cached->inUse) return Lease(this, cached, nullptr);
    auto fresh = prepare(sql);
    Statement* raw = fresh.get();
    return Lease(this, raw, std::move(fresh));
}

namespace {

// Values are bound without a copy: blobs from `arguments`, texts from their UTF-8 form kept in
// `texts`; both outlive the statement's run, whose end clears the bindings.
void bind(sqlite3* db, sqlite3_stmt* stmt, const Arguments& arguments, const QString& sql,
          std::vector<QByteArray>& texts) {
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != static_cast<int>(arguments.size()))
        throw DatabaseError::misuse(QStringLiteral("%1 arguments for %2 parameters in: %3")
                                        .arg(arguments.size())
                                        .arg(expected)
                                        .arg(sql));
    for (int i = 0; i < expected; ++i) {
        const Value& v = arguments[static_cast<std::size_t>(i)];
        int rc = SQLITE_OK;
        switch (v.index()) {
        case 0:
            rc = sqlite3_bind_null(stmt, i + 1);
            break;
        case 1:
            rc = sqlite3_bind_int64(stmt, i + 1, std::get<qint64>(v));
            break;
        case 2:
            rc = sqlite3_bind_double(stmt, i + 1, std::get<double>(v));
            break;
        case 3: {
            const QByteArray& utf8 = texts.emplace_back(std::get<QString>(v).toUtf8());
            rc = sqlite3_bind_text64(stmt, i + 1, utf8.constData(), static_cast<sqlite3_uint64>(utf8.size()),
                                     SQLITE_STATIC, SQLITE_UTF8);
            break;
        }
        default: {
            const QByteArray& data = std::get<QByteArray>(v);
            // An empty QByteArray has a null pointer; SQLite would bind NULL for it.
            static const char empty = 0;
            rc = sqlite3_bind_blob64(stmt, i + 1, data.isEmpty() ? &empty : data.constData(),
                                     static_cast<sqlite3_uint64>(data.size()), SQLITE_STATIC);
        }
        }
        if (rc != SQLITE_OK)
            throw DatabaseError(DatabaseError::Kind::sqlite, rc, QString::fromUtf8(sqlite3_errmsg(db)), sql);
    }
}

} // namespace

// Steps the statement to its end, or until `onRow` returns false.
template <class OnRow>
void Connection::run(const QString& sql, const Arguments& arguments, const OnRow& onRow) {
    // Before the lease: the bound texts stay until its end has reset the statement.
    std::vector<QByteArray> texts;
    Lease lease = statement(sql);
    Statement* s = lease.statement;
    bind(db_, s->stmt, arguments, sql, texts);
    SteppingScope scope(stepping_);
    if (recording_) recording_->formUnion(s->reads);
    for (;;) {
        stepping_ = s;
        const int rc = sqlite3_step(s->stmt);
        if (rc == SQLITE_ROW) {
            if constexpr (!std::is_same_v<OnRow, std::nullptr_t>) {
                stepping_ = scope.outer;
                ++s->row;
                // Per row: a statement SQLite prepared anew after a change of the schema can
                // have more columns.
                s->columns = sqlite3_column_count(s->stmt);
                if (s->cells.size() < std::size_t(s->columns)) s->cells.resize(std::size_t(s->columns));
                Row row(s);
                if (!onRow(row)) break;
            }
            continue;
        }
        if (rc == SQLITE_DONE) break;
        fail(rc, sql);
    }
}

void Connection::query(const QString& sql, const Arguments& arguments,
                       const std::function<void(const Row&)>& onRow) {
    if (!onRow) return run(sql, arguments, nullptr);
    run(sql, arguments, [&onRow](const Row& row) {
        onRow(row);
        return true;
    });
}

void Connection::queryWhile(const QString& sql, const Arguments& arguments,
                            const std::function<bool(const Row&)>& onRow) {
    if (!onRow) return run(sql, arguments, nullptr);
    run(sql, arguments, onRow);
}

void Connection::execute(const QString& sql, const Arguments& arguments) {
    query(sql, arguments, {});
}

void Connection::executeScript(const QString& sql) {
    const QByteArray utf8 = sql.toUtf8();
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    while (tail < end) {
        const char* start = tail;
        std::unique_ptr<Statement> s = prepare(sql, &tail, static_cast<int>(end - start));
        if (!s->stmt) break; // only whitespace or comments left
        s->sql = QString::fromUtf8(start, tail - start);
        Lease lease(this, s.get(), nullptr);
        SteppingScope scope(stepping_);
        if (recording_) recording_->formUnion(s->reads);
        for (;;) {
            stepping_ = s.get();
            const int rc = sqlite3_step(s->stmt);
            if (rc == SQLITE_ROW) continue;
            if (rc == SQLITE_DONE) break;
            fail(rc, s->sql);
        }
    }
}

bool Connection::exists(const QString& sql, const Arguments& arguments) {
    bool found = false;
    query(sql, arguments, [&](const Row&) { found = true; });
    return found;
}

qint64 Connection::lastInsertRowid() const {
    return sqlite3_last_insert_rowid(db_);
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

bool Connection::isInTransaction() const {
    return sqlite3_get_autocommit(db_) == 0;
}

QStringList Connection::primaryKey(const QString& table) {
    auto it = primaryKeys_.constFind(table);
    if (it != primaryKeys_.cend()) return *it;
    QStringList columns = fetchColumn<QString>(
        QStringLiteral("SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk"), args(table));
    primaryKeys_.insert(table, columns);
    return columns;
}

DatabaseChanges Connection::takeCommittedChanges() {
    DatabaseChanges changes = std::move(committed_);
    committed_ = DatabaseChanges();
    return changes;
}

void Connection::trackRows(const QString& table) {
    trackedRows_.insert(table.toLower());
}

void Connection::statementFinished() {
    // Outside a transaction every finished statement has committed what it changed.
    if (sqlite3_get_autocommit(db_) && !pending_.isEmpty()) {
        committed_.merge(pending_);
        pending_ = DatabaseChanges();
        for (HookTable& known : hookTables_)
            known.insertNoted = false;
    }
}

int Connection::authorize(void* self, int action, const char* a3, const char* a4, const char* dbName,
                          const char*) {
    auto* c = static_cast<Connection*>(self);
    // While a statement is compiled (or recompiled during its step) note what it reads and updates.
    Statement* s = c->preparing_ ? c->preparing_ : c->stepping_;
    switch (action) {
    case SQLITE_READ:
        if (s && a3 && !isSystemTable(a3) && (!dbName || std::strcmp(dbName, "temp") != 0))
            s->reads.addColumn(QString::fromUtf8(a3), QString::fromUtf8(a4 ? a4 : ""));
        break;
    case SQLITE_UPDATE:
        if (s && a3 && a4)
            s->updatedColumns[QString::fromUtf8(a3).toLower()].insert(QString::fromUtf8(a4).toLower());
        break;
    case SQLITE_DROP_TABLE:
    case SQLITE_DROP_TEMP_TABLE:
    case SQLITE_DROP_VTABLE:
        c->droppingTable_ = true;
        break;
    case SQLITE_DELETE:
        // Ignoring a DELETE disables the truncate optimisation, which would bypass the update
        // hook; the rows are still deleted. Inside DROP TABLE it would cancel the drop instead.
        if (a3 && !isSystemTable(a3) && !c->droppingTable_) return SQLITE_IGNORE;
        break;
    default:
        break;
    }
    return SQLITE_OK;
}

void Connection::updateHook(void* self, int op, const char* dbName, const char* table, long long rowid) {
    auto* c = static_cast<Connection*>(self);
    if (dbName && std::strcmp(dbName, "temp") == 0) return;
    // Called for every row written, trigger rows too: the rows of a table (a received
    // transcript's segments) convert its name once and note an insert once.
    auto found = std::find_if(c->hookTables_.begin(), c->hookTables_.end(),
                              [table](const HookTable& known) { return known.raw == table; });
    if (found == c->hookTables_.end()) {
        // Triggers interleave their tables' rows with the statement's own: a few are kept.
        if (c->hookTables_.size() == 8) c->hookTables_.erase(c->hookTables_.begin());
        HookTable fresh{QByteArray(table), QString::fromUtf8(table), {}, false};
        fresh.lower = fresh.name.toLower();
        c->hookTables_.push_back(std::move(fresh));
        found = c->hookTables_.end() - 1;
    }
    HookTable& last = *found;
    if (!c->trackedRows_.isEmpty() && c->trackedRows_.contains(last.lower)) c->pending_.touchRow(last.name, rowid);
    if (op == SQLITE_UPDATE) {
        const QSet<QString>* columns = nullptr;
        if (c->stepping_) {
            auto it = c->stepping_->updatedColumns.constFind(last.lower);
            if (it != c->stepping_->updatedColumns.cend()) columns = &*it;
        }
        c->pending_.update(last.name, columns);
    } else if (!last.insertNoted) {
        c->pending_.insertOrDelete(last.name);
        last.insertNoted = true;
    }
}

void Connection::rollbackHook(void* self) {
    auto* c = static_cast<Connection*>(self);
    c->pending_ = DatabaseChanges();
    for (HookTable& known : c->hookTables_)
        known.insertNoted = false;
}

int Row::count() const {
    return sqlite3_column_count(statement_->stmt);
}

QString Row::name(int index) const {
    return QString::fromUtf8(sqlite3_column_name(statement_->stmt, index));
}

Value Row::value(int index) const {
    sqlite3_stmt* stmt = statement_->stmt;
    if (index < 0 || index >= sqlite3_column_count(stmt))
        throw DatabaseError::decoding(QStringLiteral("no column %1").arg(index));
    switch (sqlite3_column_type(stmt, index)) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(sqlite3_column_int64(stmt, index));
    case SQLITE_FLOAT:
        return sqlite3_column_double(stmt, index);
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, index));
        return QString::fromUtf8(text, sqlite3_column_bytes(stmt, index));
    }
    case SQLITE_BLOB: {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, index));
        return QByteArray(data, sqlite3_column_bytes(stmt, index));
    }
    default:
        return Value{};
    }
}

namespace {

QByteArrayView bytesOf(sqlite3_value* value, int type) {
    if (type == SQLITE_TEXT)
        return QByteArrayView(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                              sqlite3_value_bytes(value));
    if (type == SQLITE_BLOB)
        return QByteArrayView(static_cast<const char*>(sqlite3_value_blob(value)),
                              sqlite3_value_bytes(value));
    return {};
}

// A date in exactly the stored form "yyyy-MM-dd HH:mm:ss.SSS"; nothing for any other text, which
// the general decoder then reads or refuses. The checks are the general decoder's for this form.
std::optional<QDateTime> storedDate(QByteArrayView utf8) {
    static constexpr char pattern[] = "dddd-dd-dd dd:dd:dd.ddd";
    if (utf8.size() != qsizetype(sizeof pattern - 1)) return std::nullopt;
    for (qsizetype i = 0; i < utf8.size(); ++i) {
        const char c = utf8[i];
        if (pattern[i] == 'd' ? (c < '0' || c > '9') : c != pattern[i]) return std::nullopt;
    }
    const auto number = [&utf8](qsizetype from, int width) {
        int value = 0;
        for (int i = 0; i < width; ++i)
            value = value * 10 + (utf8[from + i] - '0');
        return value;
    };
    const QDate day(number(0, 4), number(5, 2), number(8, 2));
    const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
    if (!day.isValid() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    constexpr qint64 msPerDay = 86'400'000;
    constexpr qint64 julianDayOf1970 = 2'440'588;
    const qint64 msOfDay =
        qint64(hour) * 3'600'000 + qint64(minute) * 60'000 + qint64(second) * 1000 + number(20, 3);
    return QDateTime::fromMSecsSinceEpoch((day.toJulianDay() - julianDayOf1970) * msPerDay + msOfDay,
                                          Qt::UTC);
}

sqlite3_value* valueOf(const Row::Cell& cell) {
    return static_cast<sqlite3_value*>(cell.value);
}

} // namespace

Row::Cell Row::cell(int index) const {
    Connection::Statement& s = *statement_;
    if (index < 0 || index >= s.columns) return {};
    Connection::Statement::TakenCell& taken = s.cells[std::size_t(index)];
    if (taken.row != s.row) {
        // One call into SQLite per column and row (the value stays where it is until the next
        // step); the value's accessors take no lock.
        sqlite3_value* value = sqlite3_column_value(s.stmt, index);
        const int type = sqlite3_value_type(value);
        taken.cell = {value, type};
        taken.row = s.row;
    }
    return taken.cell;
}

// Asked anew each time: reading the column in another form (a BLOB as text) can move its bytes.
QByteArrayView Row::Cell::bytes() const {
    return value ? bytesOf(valueOf(*this), storageClass) : QByteArrayView();
}

// The fast reads: `other` sends the column the general way, which gives the same value or error.

Row::Fast Row::read(const Cell& cell, bool& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass != SQLITE_INTEGER) return Fast::other;
    into = sqlite3_value_int64(valueOf(cell)) != 0;
    return Fast::done;
}

Row::Fast Row::read(const Cell& cell, qint64& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass != SQLITE_INTEGER) return Fast::other;
    into = sqlite3_value_int64(valueOf(cell));
    return Fast::done;
}

Row::Fast Row::read(const Cell& cell, double& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass == SQLITE_FLOAT)
        into = sqlite3_value_double(valueOf(cell));
    else if (cell.storageClass == SQLITE_INTEGER)
        into = static_cast<double>(sqlite3_value_int64(valueOf(cell)));
    else
        return Fast::other;
    return Fast::done;
}

Row::Fast Row::read(const Cell& cell, QString& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass != SQLITE_TEXT) return Fast::other;
    into = QString::fromUtf8(cell.bytes());
    return Fast::done;
}

Row::Fast Row::read(const Cell& cell, QUuid& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass != SQLITE_BLOB) return Fast::other;
    const QByteArrayView data = cell.bytes();
    if (data.size() != 16) return Fast::other;
    into = QUuid::fromRfc4122(data);
    return Fast::done;
}

Row::Fast Row::read(const Cell& cell, QDateTime& into) {
    if (cell.storageClass == SQLITE_NULL) return Fast::null;
    if (cell.storageClass != SQLITE_TEXT) return Fast::other;
    std::optional<QDateTime> date = storedDate(cell.bytes());
    if (!date) return Fast::other;
    into = *std::move(date);
    return Fast::done;
}

std::optional<int> Row::index(const QString& name) const {
    if (!statement_->columnIndex) {
        QHash<QString, int> map;
        const int n = count();
        // The first of equally named columns wins, as in SQLite's own lookups.
        for (int i = n - 1; i >= 0; --i)
            map.insert(this->name(i).toLower(), i);
        statement_->columnIndex = std::move(map);
    }
    auto it = statement_->columnIndex->constFind(name.toLower());
    if (it == statement_->columnIndex->cend()) return std::nullopt;
    return *it;
}

InterruptWhen::InterruptWhen(Connection& connection, std::function<bool()> stop)
    : connection_(connection), stop_(std::move(stop)) {
    if (stop_) sqlite3_progress_handler(connection_.handle(), 10'000, &InterruptWhen::progress, this);
}

InterruptWhen::~InterruptWhen() {
    if (stop_) sqlite3_progress_handler(connection_.handle(), 0, nullptr, nullptr);
}

int InterruptWhen::progress(void* self) {
    auto* guard = static_cast<InterruptWhen*>(self);
    if (!guard->stop_()) return 0;
    guard->stopped_ = true;
    return 1;
}

} // namespace sql
