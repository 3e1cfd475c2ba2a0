/*
 * Drives AppDatabase against real files in a temporary folder and against in-memory databases,
 * then looks at the result from outside through file modes, digests and plain SQL. A database
 * lives as long as the pointer that the opening call returned, so tests close one by resetting
 * that pointer, leaving a scope or dropping the result. The read-only tests first let a normal
 * opening create and migrate the file, because read-only opening creates nothing. Reads and writes
 * both go through writer(), even on a read-only database. The last test only checks the texts and
 * the equality of StorageError.
 */
#include "Storage/Database/AppDatabase.h"

#include "Sql/DatabaseQueue.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace storage;

namespace {

// Masks the file type out of st_mode and keeps the permission bits with setuid, setgid and sticky,
// so a stray special bit fails a comparison too. A failed stat gives -1, which no masked mode can
// equal, so a missing file fails the expectation.
int permissionsOf(const QString& path) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Hashes the bytes of this one file; content still waiting in a -wal file beside it is not
// covered. A file that cannot be opened gives an empty array, unlike a real SHA-256 result, which
// has 32 bytes.
QByteArray digest(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Counts the rows of sqlite_master, which lists indexes, triggers and views besides tables, so it
// measures the whole schema. Adding contacts does not change it.
qint64 tableCount(AppDatabase& db) {
    return db.writer().read([](sql::Connection& c) {
        return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM sqlite_master"));
    });
}

// Inserts only the three columns given here under a fresh random id, so calling it twice with one
// name gives two rows. On a read-only database the error leaves this function, which the read-only
// test relies on.
void addContact(AppDatabase& db, const QString& name) {
    db.writer().write([&](sql::Connection& c) {
        c.execute(QStringLiteral("INSERT INTO contact (id, name, createdAt) VALUES (?, ?, ?)"),
                  sql::args(QUuid::createUuid(), name, QDateTime::currentDateTimeUtc()));
    });
}

} // namespace

TEST(AppDatabase, OpeningCreatesAnOwnerOnlyFolderAndFiles) {
    testsupport::TempDir dir;
    // Two missing levels, so that the mode of the intermediate folder is checked as well as that
    // of the last one.
    const QString path = dir.file(QStringLiteral("a/b/veskara.sqlite"));
    auto db = AppDatabase::open(path);
    addContact(*db, QStringLiteral("Ada")); // so the write-ahead log exists
    EXPECT_EQ(permissionsOf(dir.file(QStringLiteral("a"))), 0700);
    EXPECT_EQ(permissionsOf(dir.file(QStringLiteral("a/b"))), 0700);
    EXPECT_EQ(permissionsOf(path), 0600);
    // SQLite creates the -wal and -shm files with the mode of the main file, so these hold only if
    // that file was already owner-only when they appeared.
    EXPECT_EQ(permissionsOf(path + QStringLiteral("-wal")), 0600);
    EXPECT_EQ(permissionsOf(path + QStringLiteral("-shm")), 0600);
}

TEST(AppDatabase, OpeningTightensAnExistingFolderAndFile) {
    testsupport::TempDir dir;
    const QString folder = dir.file(QStringLiteral("data"));
    const QString path = folder + QStringLiteral("/veskara.sqlite");
    // The result is dropped, so the database is closed again at the end of the statement and only
    // the folder and the file stay behind.
    AppDatabase::open(path);
    // chmod ignores the umask, so the loose modes are exactly these on any machine. Without this
    // step the second opening would have nothing to tighten.
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
    AppDatabase::open(path);
    EXPECT_EQ(permissionsOf(folder), 0700);
    EXPECT_EQ(permissionsOf(path), 0600);
}

TEST(AppDatabase, AFolderThatCannotBeCreatedIsReported) {
    testsupport::TempDir dir;
    // A regular file stands where the folder would have to be, so creating the folder fails
    // whatever rights the test runs with.
    QFile blocker(dir.file(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    try {
        AppDatabase::open(dir.file(QStringLiteral("file/veskara.sqlite")));
        // Reached only if no exception came; without it a successful opening would let the test
        // pass.
        FAIL() << "opened below a file";
    } catch (const FileError& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("kann nicht angelegt werden")));
    }
}

TEST(AppDatabase, ReopeningMigratesNothingAndKeepsData) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    {
        // The scope closes the first database before the file is opened again, so the name read
        // below comes from disk.
        auto db = AppDatabase::open(path);
        addContact(*db, QStringLiteral("Ada"));
    }
    auto db = AppDatabase::open(path);
    // Compares the whole list of identifiers, so a migration missing or recorded twice after the
    // second opening would show.
    EXPECT_EQ(AppDatabase::migrator().appliedIdentifiers(db->writer()),
              AppDatabase::migrator().identifiers());
    EXPECT_EQ(db->writer().read([](sql::Connection& c) {
        return *c.fetchValue<QString>(QStringLiteral("SELECT name FROM contact"));
    }),
              QStringLiteral("Ada"));
}

// With and without the write-ahead files of a running application beside it.
TEST(AppDatabase, ReadOnlyOpeningNeverChangesTheFile) {
    // The first pass reads a file that nobody else has open, the second reads beside a live writer
    // whose insert may still sit only in the log.
    for (const bool applicationRunning : {false, true}) {
        testsupport::TempDir dir;
        const QString path = dir.file(QStringLiteral("veskara.sqlite"));
        auto writer = AppDatabase::open(path);
        addContact(*writer, QStringLiteral("Ada"));
        if (!applicationRunning) writer.reset(); // the last connection checkpoints and removes the log
        // Makes sure each pass really has the state it is meant to test; otherwise both could run
        // with the same files unnoticed.
        ASSERT_EQ(QFileInfo::exists(path + QStringLiteral("-wal")), applicationRunning);
        const QByteArray before = digest(path);
        const int modeBefore = permissionsOf(path);

        auto reader = AppDatabase::openReadOnly(path);
        EXPECT_EQ(reader->writer().read([](sql::Connection& c) {
            return *c.fetchValue<QString>(QStringLiteral("SELECT name FROM contact"));
        }),
                  QStringLiteral("Ada"));
        // The tag collation is registered here too.
        EXPECT_NO_THROW(reader->writer().read(
            [](sql::Connection& c) { c.execute(QStringLiteral("SELECT name FROM tag ORDER BY name")); }));
        // The insert is refused with an error rather than silently dropped, and the digest below
        // confirms that nothing reached the file.
        EXPECT_THROW(addContact(*reader, QStringLiteral("Bob")), sql::DatabaseError);
        EXPECT_TRUE(reader->writer().isReadOnly());
        // Closing comes before the comparison because closing a connection can itself write, for
        // example by a checkpoint.
        reader.reset();
        EXPECT_EQ(digest(path), before) << applicationRunning;
        EXPECT_EQ(permissionsOf(path), modeBefore);
    }
}

// veskara-mcp's searches read with a page cache larger than SQLite's default; the application's
// connections keep the default.
TEST(AppDatabase, ReadOnlyConnectionsReadWithTheLargerPageCache) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("veskara.sqlite"));
    auto writer = AppDatabase::open(path);
    const auto cacheSize = [](AppDatabase& db) {
        return db.writer().read(
            [](sql::Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("PRAGMA cache_size")); });
    };
    auto reader = AppDatabase::openReadOnly(path);
    // A negative cache_size counts KiB instead of pages: -16384 is 16 MiB, and -2000 is SQLite's
    // default of 2000 KiB.
    EXPECT_EQ(cacheSize(*reader), -16384);
    EXPECT_EQ(cacheSize(*reader), -16384);
    EXPECT_EQ(cacheSize(*writer), -2000);
}

TEST(AppDatabase, ReadOnlyOpeningOfAMissingFileFailsAndCreatesNothing) {
    testsupport::TempDir dir;
    EXPECT_THROW(AppDatabase::openReadOnly(dir.file(QStringLiteral("x/veskara.sqlite"))), sql::DatabaseError);
    // The parent folder is checked, not just the file, since a normal opening would have created
    // it.
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("x"))));
}

TEST(AppDatabase, InMemoryDatabasesAreMigratedAndIndependent) {
    auto a = AppDatabase::inMemory();
    auto b = AppDatabase::inMemory();
    EXPECT_EQ(AppDatabase::migrator().appliedIdentifiers(a->writer()), AppDatabase::migrator().identifiers());
    addContact(*a, QStringLiteral("Ada"));
    auto count = [](AppDatabase& db) {
        return db.writer().read([](sql::Connection& c) {
            return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM contact"));
        });
    };
    // One contact went into the first database only, so counts of 1 and 0 show that the two share
    // no storage, while the equal schema counts show that both were set up alike.
    EXPECT_EQ(count(*a), 1);
    EXPECT_EQ(count(*b), 0);
    EXPECT_EQ(tableCount(*a), tableCount(*b));
}

TEST(AppDatabase, DefaultLocationIsTheDataFolder) {
    EXPECT_EQ(AppDatabase::defaultURL(),
              QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                  QStringLiteral("/veskara/veskara.sqlite"));
}

TEST(StorageError, GermanDescriptions) {
    EXPECT_EQ(StorageError::emptyName().description(), QStringLiteral("Der Name darf nicht leer sein."));
    EXPECT_EQ(StorageError::tooManyTemplates().description(),
              QStringLiteral("Es gibt höchstens zwei Templates."));
    EXPECT_EQ(StorageError::lastTemplate().description(),
              QStringLiteral("Das letzte Template kann nicht gelöscht werden."));
    // Two separately made errors of one kind must compare equal, so equality goes by value and not
    // by identity.
    EXPECT_EQ(StorageError::emptyName(), StorageError::emptyName());
    EXPECT_FALSE(StorageError::emptyName() == StorageError::lastTemplate());
}
