#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SpeakerTalk.h"

#include "Sql/DatabasePool.h"
#include "Sql/DatabaseQueue.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Database/ListCaches.h"
#include "Storage/Library/SearchMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sqlite3.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace storage {

namespace {

// Creates `folder` and its missing parents owner-only from the start.
void makeFolder(const QString& folder) {
    const QString absolute = QDir::cleanPath(QDir(folder).absolutePath());
    const QStringList parts = absolute.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString& part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) continue;
        throw FileError(current, errno);
    }
    struct stat info {};
    const QByteArray native = QFile::encodeName(absolute);
    if (::stat(native.constData(), &info) != 0) throw FileError(absolute, errno);
    if (!S_ISDIR(info.st_mode)) throw FileError(absolute, ENOTDIR);
}

// Creates the database file 0600 before SQLite opens it, so its "-wal" and "-shm" companions,
// which SQLite creates with the file's mode, are owner-only too.
void makeFile(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) ::close(fd);
}

void tighten(const QString& path, mode_t mode) {
    // A failure (no such companion file, not ours) leaves the mode as it is.
    ::chmod(QFile::encodeName(path).constData(), mode);
}

// SQLite keeps the companions beside the file a symbolic link points to.
QString targetOf(const QString& path) {
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? path : canonical;
}

void tightenFiles(const QString& file) {
    for (const char* suffix : {"", "-wal", "-shm", "-journal"})
        tighten(file + QLatin1String(suffix), 0600);
}

using Schema = std::map<QString, QSet<QString>>;

// Every table with its columns (SQLite's own tables left out).
Schema schemaOf(sql::Connection& c) {
    Schema schema;
    const QList<QString> tables = c.fetchColumn<QString>(
        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"));
    for (const QString& table : tables) {
        QSet<QString>& columns = schema[table];
        c.query(QStringLiteral("SELECT name FROM pragma_table_info(?)"), sql::args(table),
                [&](const sql::Row& row) { columns.insert(row.get<QString>(0)); });
    }
    return schema;
}

// What the migrations of this version make.
const Schema& currentSchema() {
    static const Schema schema = [] {
        auto database = AppDatabase::inMemory();
        return database->writer().read([](sql::Connection& c) { return schemaOf(c); });
    }();
    return schema;
}

// Before anything writes to the file: a damaged library, or one of a newer version, is refused as
// it is. Runs on a connection of its own that the pool never sees.
void check(const QString& path, const QString& target) {
    sql::ConnectionOptions options;
    // Without a log beside it a read-write connection, the last to close, removes the log and
    // index it made; a read-only one would leave them behind. It writes nothing.
    options.readOnly = QFileInfo::exists(target + QStringLiteral("-wal"));
    options.prepare = AppDatabase::configuration().prepare;
    try {
        std::unique_ptr<sql::Connection> c = sql::Connection::open(path, options);
        const QList<QString> problems = c->fetchColumn<QString>(QStringLiteral("PRAGMA quick_check"));
        if (problems != QList<QString>{QStringLiteral("ok")})
            throw LibraryRefused(LibraryRefused::Reason::damaged, problems.join(QLatin1Char('\n')));
        if (const qint64 version = c->fetchValue<qint64>(QStringLiteral("PRAGMA user_version")).value_or(0); version > 0)
            throw LibraryRefused(LibraryRefused::Reason::newer, QStringLiteral("user_version %1").arg(version));
        const bool bookkeeping =
            c->exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                      sql::args(QString::fromLatin1(sql::Migrator::tableName)));
        if (!bookkeeping) return;
        const QStringList known = AppDatabase::migrator().identifiers();
        const QList<QString> applied = c->fetchColumn<QString>(
            QStringLiteral("SELECT identifier FROM \"%1\"").arg(QLatin1String(sql::Migrator::tableName)));
        for (const QString& identifier : applied)
            if (!known.contains(identifier))
                throw LibraryRefused(LibraryRefused::Reason::newer, QStringLiteral("migration ") + identifier);
        // Only a library as far as this version's migrations can be compared with what they make.
        if (applied.size() != known.size()) return;
        const Schema& current = currentSchema();
        for (const auto& [table, columns] : schemaOf(*c)) {
            const auto expected = current.find(table);
            if (expected == current.end())
                throw LibraryRefused(LibraryRefused::Reason::newer, QStringLiteral("table ") + table);
            for (const QString& column : columns)
                if (!expected->second.contains(column))
                    throw LibraryRefused(LibraryRefused::Reason::newer,
                                         QStringLiteral("column %1.%2").arg(table, column));
        }
    } catch (const sql::DatabaseError& error) {
        if (error.primaryResultCode() == SQLITE_CORRUPT || error.primaryResultCode() == SQLITE_NOTADB)
            throw LibraryRefused(LibraryRefused::Reason::damaged, QString::fromUtf8(error.what()));
        throw;
    }
}

} // namespace

QString LibraryRefused::description() const {
    switch (reason_) {
    case Reason::damaged:
        return QCoreApplication::translate(
            "storage", "Die Bibliothek ist beschädigt. Damit nichts verloren geht, schreibt veskara nicht "
                       "hinein: eine Sicherung der Datei zurückholen oder sie beiseitelegen, dann erneut versuchen.");
    case Reason::newer:
        break;
    }
    return QCoreApplication::translate(
        "storage", "Die Bibliothek stammt von einer neueren Version von veskara. Diese Version öffnet sie nicht, "
                   "damit sie nichts überschreibt: bitte veskara aktualisieren.");
}

const char* LibraryRefused::what() const noexcept {
    try {
        whatCache_ = ((reason_ == Reason::damaged ? QStringLiteral("library fails its check: ")
                                                 : QStringLiteral("library of a newer version: ")) +
                     detail_.left(500))
                        .toStdString();
        return whatCache_.c_str();
    } catch (...) {
        return "library refused";
    }
}

QString FileError::description() const {
    return QCoreApplication::translate("storage", "Der Ordner „%1“ kann nicht angelegt werden (%2).")
        .arg(path_, QString::fromLocal8Bit(std::strerror(errno_)));
}

AppDatabase::AppDatabase(std::shared_ptr<sql::DatabaseWriter> writer)
    : writer_(std::move(writer)), searchMap_(SearchMap::attach(*writer_)),
      speakerTalk_(SpeakerTalk::attach(*writer_)), listCaches_(std::make_shared<ListCaches>()) {}

AppDatabase::SearchMapCounts AppDatabase::searchMapCounts() const {
    const SearchMap::Counts counts = searchMap_->counts();
    return {counts.built, counts.caughtUp, counts.echoesRead};
}

sql::Configuration AppDatabase::configuration(bool readOnly) {
    sql::Configuration configuration;
    configuration.readOnly = readOnly;
    // The window's thread never waits out another program's lock on the library.
    configuration.mainThreadBusyTimeoutMs = 50;
    configuration.prepare = [readOnly](sql::Connection& c) {
        LibraryCollation::registerOn(c);
        // A search reads the link rows of its meetings besides the full-text index: more pages
        // than SQLite's 2 MiB hold, so each repeated search read every one of them again.
        if (readOnly) c.execute(QStringLiteral("PRAGMA cache_size = -16384"));
    };
    return configuration;
}

std::shared_ptr<AppDatabase> AppDatabase::open(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    makeFolder(folder);
    tighten(folder, 0700);
    makeFile(path);
    const QString target = targetOf(path);
    // Owner-only before SQLite creates the companions, which take the file's mode; what is no
    // file (a folder in its place) is left for the opening to refuse.
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode)) tighten(target, 0600);
    check(path, target);
    auto database = std::make_shared<AppDatabase>(sql::DatabasePool::open(path, configuration()));
    migrator().migrate(database->writer());
    tightenFiles(target);
    return database;
}

std::shared_ptr<AppDatabase> AppDatabase::openReadOnly(const QString& path) {
    try {
        return std::make_shared<AppDatabase>(sql::DatabasePool::open(path, configuration(true)));
    } catch (const sql::DatabaseError&) {
        return std::make_shared<AppDatabase>(sql::DatabaseQueue::open(path, configuration(true)));
    }
}

std::shared_ptr<AppDatabase> AppDatabase::inMemory() {
    auto database = std::make_shared<AppDatabase>(sql::DatabaseQueue::inMemory(configuration()));
    migrator().migrate(database->writer());
    return database;
}

QString AppDatabase::defaultURL() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/veskara/veskara.sqlite");
}

} // namespace storage
