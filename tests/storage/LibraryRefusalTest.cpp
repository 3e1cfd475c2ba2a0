#include "Storage/Database/AppDatabase.h"

#include "Sql/DatabasePool.h"
#include "Storage/Database/OrderlyClose.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace storage;

namespace {

// Every file of the folder with the SHA-256 of its bytes.
std::map<QString, QByteArray> hashes(const QString& folder) {
    std::map<QString, QByteArray> result;
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        QFile file(QDir(folder).filePath(name));
        if (file.open(QIODevice::ReadOnly))
            result[name] = QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex();
    }
    return result;
}

// A closed library with a few hundred contacts, so its tables span many pages.
void makeLibrary(const QString& path) {
    auto db = AppDatabase::open(path);
    db->writer().write([](sql::Connection& c) {
        for (int i = 0; i < 400; ++i)
            c.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                      sql::args(QUuid::createUuid(), QStringLiteral("Person %1 mit einem längeren Namen").arg(i),
                                QDateTime::currentDateTimeUtc()));
    });
}

// Runs `statements` on the closed file with SQLite alone, as another program would.
void alter(const QString& path, const char* statements) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statements, nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

qint64 pageOf(const QString& path, const char* sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &statement, nullptr);
    qint64 page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return page;
}

int permissionsOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

} // namespace

// One garbled page in the middle of a table: SQLite opens the file, but nothing may write to it
// (a migration, a back-fill) before the failure is seen.
TEST(LibraryRefusal, ADamagedLibraryIsRefusedAndLeftAsItIs) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    makeLibrary(path);
    // An interior page of the contact table's tree, so the file header and schema still read.
    const qint64 page = pageOf(path, "SELECT max(pageno) FROM dbstat WHERE name = 'contact' AND pagetype = 'leaf'");
    ASSERT_GT(page, 1);
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.seek((page - 1) * 4096 + 8));
        file.write(QByteArray(200, '\x5a'));
    }
    const auto before = hashes(dir.path());
    try {
        AppDatabase::open(path);
        FAIL() << "a damaged library was opened for writing";
    } catch (const LibraryRefused& refused) {
        EXPECT_EQ(refused.reason(), LibraryRefused::Reason::damaged);
        EXPECT_TRUE(refused.description().startsWith(QStringLiteral("Die Bibliothek ist beschädigt.")));
    }
    EXPECT_EQ(hashes(dir.path()), before);
}

// What a newer version may have done to the file; this version neither migrates nor writes it.
TEST(LibraryRefusal, ALibraryOfANewerVersionIsRefusedAndLeftAsItIs) {
    struct Case {
        const char* change;
        const char* found;
    };
    const Case cases[] = {
        {"PRAGMA user_version = 99", "user_version 99"},
        {"INSERT INTO schemaMigration VALUES ('v99 meeting chapters')", "migration v99 meeting chapters"},
        {"ALTER TABLE contact ADD COLUMN pronouns TEXT", "column contact.pronouns"},
        {"CREATE TABLE meetingChapter (id BLOB PRIMARY KEY, title TEXT)", "table meetingChapter"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        makeLibrary(path);
        alter(path, c.change);
        const auto before = hashes(dir.path());
        try {
            AppDatabase::open(path);
            ADD_FAILURE() << "opened after " << c.change;
        } catch (const LibraryRefused& refused) {
            EXPECT_EQ(refused.reason(), LibraryRefused::Reason::newer) << c.change;
            EXPECT_NE(std::string(refused.what()).find(c.found), std::string::npos) << refused.what();
            EXPECT_EQ(refused.description(),
                      QStringLiteral("Die Bibliothek stammt von einer neueren Version von veskara. Diese Version "
                                     "öffnet sie nicht, damit sie nichts überschreibt: bitte veskara aktualisieren."));
        }
        EXPECT_EQ(hashes(dir.path()), before) << c.change;
    }
}

// A library one migration behind is migrated, not refused; a sound current one opens as before.
TEST(LibraryRefusal, AnOlderOrCurrentLibraryStillOpens) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    makeLibrary(path);
    EXPECT_NO_THROW(AppDatabase::open(path));
    const QStringList all = AppDatabase::migrator().identifiers();
    const QString older = dir.file(QStringLiteral("older.sqlite"));
    {
        auto db = std::make_shared<AppDatabase>(sql::DatabasePool::open(older, AppDatabase::configuration()));
        AppDatabase::migrator().migrate(db->writer(), all.at(all.size() - 2));
    }
    auto db = AppDatabase::open(older);
    EXPECT_EQ(AppDatabase::migrator().appliedIdentifiers(db->writer()), all);
}

// SQLite keeps the log and index beside the file a link points to: there they are owner-only.
TEST(LibraryRefusal, EveryFileOfALibraryBehindALinkIsOwnerOnly) {
    testsupport::TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("elsewhere")));
    const QString target = dir.file(QStringLiteral("elsewhere/library.sqlite"));
    makeLibrary(target);
    ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0644), 0);
    const QString link = dir.file(QStringLiteral("data/veskara.sqlite"));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);

    auto db = AppDatabase::open(link);
    db->writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, 'Ada', ?)"),
                  sql::args(QUuid::createUuid(), QDateTime::currentDateTimeUtc()));
    });
    for (const char* suffix : {"", "-wal", "-shm"})
        EXPECT_EQ(permissionsOf(target + QLatin1String(suffix)), 0600) << suffix;
}

namespace {

// What this process has read so far through read calls ("rchar" of /proc/self/io), page cache or not.
// Nothing where the kernel does not tell (no /proc, no task I/O accounting): the checks on it skip.
std::optional<qint64> bytesRead() {
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return std::nullopt;
    for (const QByteArray& line : io.readAll().split('\n')) {
        bool ok = false;
        const qint64 read = line.startsWith("rchar:") ? line.mid(6).trimmed().toLongLong(&ok) : 0;
        if (ok) return read;
    }
    return std::nullopt;
}

// A closed library of a few MiB: far more pages than its header, schema and bookkeeping.
qint64 makeLargeLibrary(const QString& path) {
    {
        auto db = AppDatabase::open(path);
        db->writer().write([](sql::Connection& c) {
            const QString notes(3000, QLatin1Char('n'));
            for (int i = 0; i < 2000; ++i)
                c.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                          sql::args(QUuid::createUuid(), QStringLiteral("Person %1 ").arg(i) + notes,
                                    QDateTime::currentDateTimeUtc()));
        });
    }
    return QFileInfo(path).size();
}

void garbleInnerPage(const QString& path) {
    const qint64 page = pageOf(path, "SELECT max(pageno) FROM dbstat WHERE name = 'contact' AND pagetype = 'leaf'");
    ASSERT_GT(page, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * 4096 + 8));
    file.write(QByteArray(200, '\x5a'));
}

void setModificationTime(const QString& path, const struct timespec& time) {
    const struct timespec times[2] = {time, time};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

struct timespec modificationTime(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mtim;
}

} // namespace

// A library our last run closed in order, untouched since, opens without reading its pages;
// one that may have changed since is read whole by the check.
TEST(LibraryRefusal, OnlyALibraryThatMayHaveChangedIsReadWholeAtTheStart) {
    using Held = std::shared_ptr<AppDatabase>;
    struct Case {
        const char* name;
        std::function<Held(const QString& path)> after; // after the orderly close; held while opening
        bool readWhole;
    };
    const Case cases[] = {
        {"closed in order", [](const QString&) { return Held(); }, false},
        {"opened and closed in order again", [](const QString& path) { AppDatabase::open(path); return Held(); },
         false},
        {"written by another program",
         [](const QString& path) {
             alter(path, "UPDATE contact SET name = name || '.' WHERE rowid = 7");
             return Held();
         },
         true},
        {"the same bytes written again",
         [](const QString& path) {
             QFile file(path);
             EXPECT_TRUE(file.open(QIODevice::ReadWrite));
             const QByteArray first = file.read(4096);
             EXPECT_TRUE(file.seek(0));
             file.write(first);
             return Held();
         },
         true},
        {"a copy with the same times moved into its place",
         [](const QString& path) {
             const QString copy = path + QStringLiteral(".copy");
             EXPECT_TRUE(QFile::copy(path, copy));
             setModificationTime(copy, modificationTime(path));
             EXPECT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
             return Held();
         },
         true},
        // As a run that was killed: it has not closed the library.
        {"a run that has not ended",
         [](const QString& path) {
             Held held = AppDatabase::open(path);
             held->acknowledgeConsent(QDateTime::currentDateTimeUtc());
             return held;
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        const qint64 size = makeLargeLibrary(path);
        ASSERT_GT(size, 6 << 20);
        const Held held = c.after(path);
        const std::optional<qint64> before = bytesRead();
        if (!before) GTEST_SKIP() << "/proc/self/io cannot be read here: nothing to measure the reads by";
        AppDatabase::open(path);
        const std::optional<qint64> after = bytesRead();
        ASSERT_TRUE(after) << "/proc/self/io could be read before the open, not after it";
        const qint64 read = *after - *before;
        if (c.readWhole)
            EXPECT_GE(read, size);
        else
            EXPECT_LT(read, size / 3);
    }
}

// Changes behind our back that leave the times of the file as they were still lead to the check,
// which refuses the garbled library and leaves every file beside it as it is.
TEST(LibraryRefusal, ALibraryGarbledBehindOurBackIsRefusedAsItIs) {
    struct Case {
        const char* name;
        std::function<void(const QString& path)> garble;
    };
    const Case cases[] = {
        {"in place", [](const QString& path) { garbleInnerPage(path); }},
        {"in place, its modification time set back",
         [](const QString& path) {
             const struct timespec time = modificationTime(path);
             garbleInnerPage(path);
             setModificationTime(path, time);
         }},
        {"a garbled copy with the same times moved into its place",
         [](const QString& path) {
             const QString copy = path + QStringLiteral(".copy");
             ASSERT_TRUE(QFile::copy(path, copy));
             garbleInnerPage(copy);
             setModificationTime(copy, modificationTime(path));
             ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        makeLibrary(path);
        c.garble(path);
        const auto before = hashes(dir.path());
        EXPECT_THROW(
            {
                try {
                    AppDatabase::open(path);
                } catch (const LibraryRefused& refused) {
                    EXPECT_EQ(refused.reason(), LibraryRefused::Reason::damaged);
                    throw;
                }
            },
            LibraryRefused);
        EXPECT_EQ(hashes(dir.path()), before);
    }
}

namespace {

// The library's file and the log and index beside it, each with the SHA-256 of its bytes.
std::map<QString, QByteArray> libraryFiles(const QString& folder) {
    std::map<QString, QByteArray> files = hashes(folder);
    std::erase_if(files, [](const auto& file) { return !file.first.startsWith(QStringLiteral("veskara.sqlite")) ||
                                                       file.first.endsWith(QStringLiteral("-closed")); });
    return files;
}

// The first leaf of the contact table, which the log of the killed run does not hold a newer copy
// of; found on a read-only connection, which leaves the log where it is.
void garbleFirstContactsPage(const QString& path) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT min(pageno) FROM dbstat WHERE name = 'contact' AND pagetype = 'leaf'", -1,
                       &statement, nullptr);
    const qint64 page = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    ASSERT_GT(page, 1);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.seek((page - 1) * 4096 + 8));
    file.write(QByteArray(200, '\x5a'));
}

bool writeFailsAsLocked(AppDatabase& db) {
    sql::BusyPatience patience(std::chrono::milliseconds(20));
    try {
        db.acknowledgeConsent(QDateTime::currentDateTimeUtc());
    } catch (const sql::DatabaseError& error) {
        return error.isBusy();
    }
    return false;
}

// How a start finds the library after an end that was no orderly close: no mark of it, and, after
// a kill or a crash, the log with the last writes beside the file.
struct UncleanEnd {
    const char* name;
    std::function<void(const QString& path)> make;
};

const UncleanEnd uncleanEnds[] = {
    {"closed, the mark gone",
     [](const QString& path) {
         makeLibrary(path);
         ASSERT_TRUE(QFile::remove(path + QStringLiteral("-closed")));
     }},
    {"a killed run, its log left",
     [](const QString& path) {
         const QString elsewhere = path + QStringLiteral(".running");
         makeLibrary(elsewhere);
         auto running = AppDatabase::open(elsewhere);
         running->saveSelfContact(QStringLiteral("Ada"));
         // The files as the running program leaves them when it is killed now.
         for (const char* suffix : {"", "-wal", "-shm"})
             ASSERT_TRUE(QFile::copy(elsewhere + QLatin1String(suffix), path + QLatin1String(suffix))) << suffix;
         ASSERT_GT(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
     }},
};

} // namespace

// After an end that was no orderly close the start does not wait for the whole-file check: the
// library opens and reads at once, while every write waits as under another program's lock and
// the library's bytes stay as they were until the check has passed.
TEST(LibraryRefusal, AStartAfterAnUncleanEndWritesNothingBeforeItsCheckPassed) {
    for (const UncleanEnd& end : uncleanEnds) {
        SCOPED_TRACE(end.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        const QString path = dir.file(QStringLiteral("data/veskara.sqlite"));
        end.make(path);
        const auto before = libraryFiles(dir.file(QStringLiteral("data")));
        std::function<void()> check;
        auto db = AppDatabase::openCheckingAfter(path, [&check](std::function<void()> later) { check = std::move(later); });
        ASSERT_TRUE(check);
        EXPECT_TRUE(db->checkPending());
        EXPECT_EQ(db->allContacts().size(), 400 + (QString(end.name).contains(QStringLiteral("killed")) ? 1 : 0));
        EXPECT_TRUE(writeFailsAsLocked(*db));
        // The index beside the log is SQLite's to rebuild; the file and the log are as they were.
        auto now = libraryFiles(dir.file(QStringLiteral("data")));
        now.erase(QStringLiteral("veskara.sqlite-shm"));
        auto was = before;
        was.erase(QStringLiteral("veskara.sqlite-shm"));
        for (const auto& [name, hash] : was)
            EXPECT_EQ(now[name], hash) << name.toStdString();
        check();
        EXPECT_FALSE(db->checkPending());
        EXPECT_FALSE(db->refusal());
        EXPECT_NO_THROW(db->acknowledgeConsent(QDateTime::currentDateTimeUtc()));
    }
}

// A library garbled before an unclean end opens for the window, and its check refuses it before
// anything of ours was written to it: the refusal's German text, every write failing from then on,
// the file and the log as they were after the end.
TEST(LibraryRefusal, ALibraryTheLaterCheckRefusesIsLeftAsItIs) {
    for (const UncleanEnd& end : uncleanEnds) {
        SCOPED_TRACE(end.name);
        testsupport::TempDir dir;
        ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("data")));
        const QString path = dir.file(QStringLiteral("data/veskara.sqlite"));
        end.make(path);
        garbleFirstContactsPage(path);
        const auto before = libraryFiles(dir.file(QStringLiteral("data")));
        std::function<void()> check;
        {
            auto db = AppDatabase::openCheckingAfter(path, [&check](std::function<void()> later) { check = std::move(later); });
            ASSERT_TRUE(check);
            auto* pool = dynamic_cast<sql::DatabasePool*>(&db->writer());
            ASSERT_NE(pool, nullptr);
            std::optional<QString> told;
            pool->onDamaged([&told](const sql::DatabaseError& error) { told = QString::fromUtf8(error.what()); });
            EXPECT_TRUE(writeFailsAsLocked(*db));
            check();
            ASSERT_TRUE(db->refusal());
            EXPECT_EQ(db->refusal()->reason(), LibraryRefused::Reason::damaged);
            EXPECT_TRUE(db->refusal()->description().startsWith(QStringLiteral("Die Bibliothek ist beschädigt.")));
            EXPECT_TRUE(told);
            EXPECT_FALSE(db->checkPending());
            EXPECT_THROW(db->acknowledgeConsent(QDateTime::currentDateTimeUtc()), sql::DatabaseError);
            pool->onDamaged({});
            closeInOrder(*db, std::chrono::milliseconds(2000));
        }
        auto now = libraryFiles(dir.file(QStringLiteral("data")));
        for (const auto& [name, hash] : before)
            if (name != QStringLiteral("veskara.sqlite-shm")) {
                EXPECT_EQ(now[name], hash) << name.toStdString();
            }
        // What this run opened beside the file holds nothing: an empty log, SQLite's index.
        if (!before.count(QStringLiteral("veskara.sqlite-wal"))) {
            EXPECT_EQ(QFileInfo(path + QStringLiteral("-wal")).size(), 0);
        }
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-closed")));
        EXPECT_THROW(AppDatabase::open(path), LibraryRefused);
    }
}
