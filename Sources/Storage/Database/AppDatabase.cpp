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

} // namespace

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
    auto database = std::make_shared<AppDatabase>(sql::DatabasePool::open(path, configuration()));
    migrator().migrate(database->writer());
    for (const QString& file : {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm")})
        tighten(file, 0600);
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
