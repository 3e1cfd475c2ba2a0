#include "Storage/Database/AppDatabase.h"
#include "Storage/Meetings/SpeakerTalk.h"

#include "Sql/DatabasePool.h"
#include "Sql/DatabaseQueue.h"
#include "Storage/Database/LibraryCollation.h"
#include "Storage/Database/ListCaches.h"
#include "Storage/Database/OrderlyClose.h"
#include "Storage/Library/SearchMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <mutex>
#include <thread>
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
// it is. Runs on a connection of its own that the pool never sees. True when every migration of
// this version has been applied.
// `mayHaveChanged`: the file may have been written by another program since this program's last
// orderly close. Only then the page-level check, which reads every page of the file, and the
// comparison with what this version's migrations make, which runs them all in memory: what this
// program wrote itself it compared at the start that opened it.
// `opened` is told of the connection before the check reads (to interrupt it).
bool check(const QString& path, const QString& target, bool mayHaveChanged,
           const std::function<void(sql::Connection&)>& opened = {}) {
    sql::ConnectionOptions options;
    // Without a log beside it a read-write connection, the last to close, removes the log and
    // index it made; a read-only one would leave them behind. It writes nothing.
    options.readOnly = QFileInfo::exists(target + QStringLiteral("-wal"));
    options.prepare = AppDatabase::configuration().prepare;
    try {
        std::unique_ptr<sql::Connection> c = sql::Connection::open(path, options);
        if (opened) opened(*c);
        if (mayHaveChanged) {
            const QList<QString> problems = c->fetchColumn<QString>(QStringLiteral("PRAGMA quick_check"));
            if (problems != QList<QString>{QStringLiteral("ok")})
                throw LibraryRefused(LibraryRefused::Reason::damaged, problems.join(QLatin1Char('\n')));
        }
        if (const qint64 version = c->fetchValue<qint64>(QStringLiteral("PRAGMA user_version")).value_or(0); version > 0)
            throw LibraryRefused(LibraryRefused::Reason::newer, QStringLiteral("user_version %1").arg(version));
        const bool bookkeeping =
            c->exists(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"),
                      sql::args(QString::fromLatin1(sql::Migrator::tableName)));
        if (!bookkeeping) return false;
        const QStringList known = AppDatabase::migrator().identifiers();
        const QList<QString> applied = c->fetchColumn<QString>(
            QStringLiteral("SELECT identifier FROM \"%1\"").arg(QLatin1String(sql::Migrator::tableName)));
        for (const QString& identifier : applied)
            if (!known.contains(identifier))
                throw LibraryRefused(LibraryRefused::Reason::newer, QStringLiteral("migration ") + identifier);
        // Only a library as far as this version's migrations can be compared with what they make.
        if (applied.size() != known.size()) return false;
        if (!mayHaveChanged) return true;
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
        return true;
    } catch (const sql::DatabaseError& error) {
        if (error.primaryResultCode() == SQLITE_CORRUPT || error.primaryResultCode() == SQLITE_NOTADB)
            throw LibraryRefused(LibraryRefused::Reason::damaged, QString::fromUtf8(error.what()));
        throw;
    }
}

// Whether the file's header says write-ahead logging (read and write versions 2): opening the
// pool then writes nothing to it.
bool inWriteAheadLog(const QString& target) {
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    unsigned char header[20] = {};
    const bool whole = ::pread(fd, header, sizeof header, 0) == ssize_t(sizeof header);
    ::close(fd);
    return whole && std::memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2 && header[19] == 2;
}

// Beside the library, what identified its file when an orderly run closed it last. While the file
// is still that, nothing has written it since: the page-level check, a read of every page, would
// find what it found at the start before. The start takes the mark away, so a run that ends
// otherwise leaves none.
QString closeMarkOf(const QString& target) {
    return target + QStringLiteral("-closed");
}

// A log or rollback journal left beside the file holds pages the file does not.
bool companionsLeft(const QString& target) {
    return QFileInfo::exists(target + QStringLiteral("-wal")) || QFileInfo::exists(target + QStringLiteral("-journal"));
}

// The inode on its device, the size and the times of the last change to the nanosecond: a write,
// a file moved into its place or a change of mode moves the change time, which no program sets back.
std::optional<QByteArray> identityOf(const QString& target) {
    struct stat info {};
    if (::stat(QFile::encodeName(target).constData(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return QByteArrayLiteral("closed 1 ") + QByteArray::number(quint64(info.st_dev)) + ' ' +
           QByteArray::number(quint64(info.st_ino)) + ' ' + QByteArray::number(qint64(info.st_size)) + ' ' +
           QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.' + QByteArray::number(qint64(info.st_mtim.tv_nsec)) +
           ' ' + QByteArray::number(qint64(info.st_ctim.tv_sec)) + '.' +
           QByteArray::number(qint64(info.st_ctim.tv_nsec)) + '\n';
}

bool closedInOrder(const QString& target) {
    if (companionsLeft(target)) return false;
    const std::optional<QByteArray> identity = identityOf(target);
    if (!identity) return false;
    const int fd = ::open(QFile::encodeName(closeMarkOf(target)).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    char bytes[256];
    const ssize_t length = ::read(fd, bytes, sizeof bytes);
    ::close(fd);
    return length > 0 && QByteArray(bytes, int(length)) == *identity;
}

void forgetClose(const QString& target) {
    ::unlink(QFile::encodeName(closeMarkOf(target)).constData());
}

// Written owner-only and moved into place whole; any failure leaves no mark, and the next start checks every page.
void markClosed(const QString& target) {
    if (companionsLeft(target)) return;
    const std::optional<QByteArray> identity = identityOf(target);
    if (!identity) return;
    const QByteArray mark = QFile::encodeName(closeMarkOf(target));
    const QByteArray written = mark + ".new";
    ::unlink(written.constData());
    const int fd = ::open(written.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    const bool whole = ::write(fd, identity->constData(), size_t(identity->size())) == identity->size();
    if (::close(fd) != 0 || !whole || ::rename(written.constData(), mark.constData()) != 0)
        ::unlink(written.constData());
}

// The end of the library opened for writing: when this was the last hold on its connections,
// closing them copies the log into the file and removes it, and the file's state is marked.
struct CloseInOrder {
    QString target;
    void operator()(AppDatabase* database) const {
        std::shared_ptr<sql::DatabaseWriter> writer = database->sharedWriter();
        delete database;
        const auto* pool = dynamic_cast<const sql::DatabasePool*>(writer.get());
        // A file whose check has not passed is left to the next start's check.
        if (!pool || pool->damaged() || pool->writesHeld() || writer.use_count() != 1) return;
        writer.reset();
        markClosed(target);
    }
};

} // namespace

void closeInOrder(AppDatabase& database, std::chrono::milliseconds limit) {
    auto* pool = dynamic_cast<sql::DatabasePool*>(&database.writer());
    if (!pool || pool->isReadOnly()) return;
    const bool held = pool->writesHeld();
    if (pool->close(limit) && !pool->damaged() && !held) markClosed(targetOf(pool->path()));
}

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

// The check a start left for after its first window: its outcome, and what ends it early.
struct AppDatabase::LaterCheck {
    std::mutex mutex;
    std::optional<LibraryRefused> refusal;
    sqlite3* reading = nullptr; // the check's connection while it reads
    bool stopped = false;
    std::thread thread;

    void stop() {
        {
            std::lock_guard lock(mutex);
            stopped = true;
            if (reading) sqlite3_interrupt(reading);
        }
        if (thread.joinable()) thread.join();
    }
};

AppDatabase::AppDatabase(std::shared_ptr<sql::DatabaseWriter> writer)
    : writer_(std::move(writer)), searchMap_(SearchMap::attach(*writer_)),
      speakerTalk_(SpeakerTalk::attach(*writer_)), listCaches_(std::make_shared<ListCaches>()) {}

AppDatabase::~AppDatabase() {
    if (laterCheck_) laterCheck_->stop();
}

bool AppDatabase::checkPending() const {
    const auto* pool = dynamic_cast<const sql::DatabasePool*>(writer_.get());
    return pool && pool->writesHeld();
}

std::optional<LibraryRefused> AppDatabase::refusal() const {
    if (!laterCheck_) return std::nullopt;
    std::lock_guard lock(laterCheck_->mutex);
    return laterCheck_->refusal;
}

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
    // Asked before the mode is tightened, which moves the file's change time.
    const bool unchanged = closedInOrder(target);
    if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode)) tighten(target, 0600);
    check(path, target, !unchanged);
    forgetClose(target);
    std::shared_ptr<AppDatabase> database(new AppDatabase(sql::DatabasePool::open(path, configuration())),
                                          CloseInOrder{target});
    migrator().migrate(database->writer());
    tightenFiles(target);
    return database;
}

std::shared_ptr<AppDatabase> AppDatabase::openCheckingAfter(const QString& path, CheckRunner runCheck) {
    const QString folder = QFileInfo(path).absolutePath();
    makeFolder(folder);
    tighten(folder, 0700);
    makeFile(path);
    const QString target = targetOf(path);
    struct stat info {};
    const bool unchanged = closedInOrder(target);
    if (::stat(QFile::encodeName(target).constData(), &info) == 0 && S_ISREG(info.st_mode)) tighten(target, 0600);
    // What is cheap (the header, the versions) before anything; the rest later only when opening
    // and the first writes to wait for it need no write of their own first: no migration pending,
    // the log already the file's.
    const bool current = check(path, target, false);
    if (unchanged || !current || !inWriteAheadLog(target)) {
        if (!unchanged) check(path, target, true);
        forgetClose(target);
        std::shared_ptr<AppDatabase> database(new AppDatabase(sql::DatabasePool::open(path, configuration())),
                                              CloseInOrder{target});
        migrator().migrate(database->writer());
        tightenFiles(target);
        return database;
    }
    forgetClose(target);
    std::shared_ptr<sql::DatabasePool> pool = sql::DatabasePool::open(path, configuration());
    pool->holdWrites();
    std::shared_ptr<AppDatabase> database(new AppDatabase(pool), CloseInOrder{target});
    tightenFiles(target);
    auto later = std::make_shared<LaterCheck>();
    database->laterCheck_ = later;
    std::function<void()> checkNow = [later, weakPool = std::weak_ptr<sql::DatabasePool>(pool), path, target] {
        std::optional<LibraryRefused> refused;
        bool finished = false;
        try {
            {
                std::lock_guard lock(later->mutex);
                if (later->stopped) return;
            }
            check(path, target, true, [&later](sql::Connection& c) {
                std::lock_guard lock(later->mutex);
                later->reading = c.handle();
                if (later->stopped) sqlite3_interrupt(c.handle());
            });
            finished = true;
        } catch (const LibraryRefused& refusal) {
            refused = refusal;
        } catch (const std::exception&) {
            // Interrupted by the end, or the file could not be read now: writes stay held, and the
            // next start checks again.
        }
        {
            std::lock_guard lock(later->mutex);
            later->reading = nullptr;
            if (later->stopped && !refused) return;
            later->refusal = refused;
        }
        const std::shared_ptr<sql::DatabasePool> held = weakPool.lock();
        if (!held) return;
        if (refused)
            held->refuse(sql::DatabaseError(sql::DatabaseError::Kind::sqlite,
                                            refused->reason() == LibraryRefused::Reason::damaged ? SQLITE_CORRUPT
                                                                                                 : SQLITE_NOTADB,
                                            QString::fromUtf8(refused->what())));
        else if (finished)
            held->releaseWrites();
    };
    if (runCheck)
        runCheck(std::move(checkNow));
    else
        later->thread = std::thread(std::move(checkNow));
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
