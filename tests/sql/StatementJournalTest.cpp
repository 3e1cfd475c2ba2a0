#include "Sql/DatabasePool.h"
#include "Support/PrivateTemporaryFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <mutex>
#include <sqlite3.h>
#include <unistd.h>

using namespace sql;

namespace {

// The process's default file system for SQLite, noting the folder of each statement journal it
// opens as a file: SQLite names, opens and unlinks the file inside the call, so the folder is read
// from the process's open descriptors right after it.
struct JournalFiles {
    static inline sqlite3_vfs* base = nullptr;
    static inline std::mutex lock;
    static inline QStringList folders;
    sqlite3_vfs vfs{};

    JournalFiles() {
        base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "statementJournalFolders";
        vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
            const int rc = base->xOpen(base, name, file, flags, out);
            if (rc == SQLITE_OK && (flags & SQLITE_OPEN_SUBJOURNAL)) {
                const std::lock_guard guard(lock);
                for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
                    char target[4096];
                    const ssize_t length = ::readlink(("/proc/self/fd/" + fd.toStdString()).c_str(), target, sizeof target);
                    const QString text = QString::fromLocal8Bit(target, length > 0 ? length : 0);
                    if (text.contains(QLatin1String("/etilqs_")))
                        folders << text.section(QLatin1String("/etilqs_"), 0, 0);
                }
            }
            return rc;
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    ~JournalFiles() { sqlite3_vfs_unregister(&vfs); }
};

qint64 count(DatabasePool& db, const char* table) {
    return db.read([table](Connection& c) {
        return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    });
}

} // namespace

// A statement's journal that outgrows memory (2 000 random ids over a large index's leaves) holds
// copies of the library's pages: its file goes into the program's private folder, never the
// shared ones SQLite would pick (/var/tmp, /tmp).
TEST(StatementJournal, AJournalThatOutgrowsMemoryGoesIntoThePrivateFolder) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("j.sqlite"));
    // The first connection configures SQLite, before the noting file system is there.
    DatabasePool::open(path)->write([](Connection& c) {
        c.executeScript(QStringLiteral(
            "CREATE TABLE line (id BLOB PRIMARY KEY NOT NULL, text TEXT NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO line SELECT randomblob(16), 'Zeile ' || i FROM n;"));
    });
    const std::optional<QString> privateFolder = support::privateTemporaryFolder();
    ASSERT_TRUE(privateFolder);
    JournalFiles files;
    JournalFiles::folders.clear();
    auto db = DatabasePool::open(path);
    db->write([](Connection& c) {
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                 "INSERT INTO line SELECT randomblob(16), 'neu ' || i FROM n"));
        c.execute(QStringLiteral("INSERT INTO line VALUES (randomblob(16), 'eins'), (randomblob(16), 'zwei')"));
    });
    EXPECT_EQ(count(*db, "line"), 22002);
    ASSERT_FALSE(JournalFiles::folders.isEmpty());
    for (const QString& folder : JournalFiles::folders)
        EXPECT_EQ(folder, QDir(*privateFolder).canonicalPath());
}

// Dropping a large index inside a transaction (a migration) writes a long statement journal;
// with SQLite's journal kept in memory past its own 64 KiB, this failed as "database or disk is
// full" (SQLite 3.40) and the library could not be opened.
TEST(StatementJournal, ALargeIndexIsDroppedInsideATransaction) {
    testsupport::TempDir dir;
    auto db = DatabasePool::open(dir.file(QStringLiteral("d.sqlite")));
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral(
            "CREATE TABLE segment (id INTEGER PRIMARY KEY, meetingId TEXT NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000) "
            "INSERT INTO segment (meetingId) SELECT hex(randomblob(8)) FROM n;"
            "CREATE INDEX segment_on_meeting ON segment (meetingId);"));
    });
    EXPECT_NO_THROW(db->write([](Connection& c) {
        c.executeScript(QStringLiteral("DROP INDEX segment_on_meeting; CREATE INDEX segment_kept ON segment (id);"));
    }));
    EXPECT_EQ(db->read([](Connection& c) {
        return *c.fetchValue<qint64>(QStringLiteral(
            "SELECT count(*) FROM sqlite_schema WHERE type = 'index' AND name = 'segment_on_meeting'"));
    }), 0);
    EXPECT_EQ(count(*db, "segment"), 400000);
}
