#include "Sql/DatabasePool.h"
#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace sql;

namespace {

// The process's default file system for SQLite, counting the statement journals it is asked to
// open as files.
struct JournalFiles {
    static inline sqlite3_vfs* base = nullptr;
    static inline std::atomic<int> opened{0};
    sqlite3_vfs vfs{};

    JournalFiles() {
        base = sqlite3_vfs_find(nullptr);
        vfs = *base;
        vfs.zName = "statementJournalCounting";
        vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* out) {
            if (flags & SQLITE_OPEN_SUBJOURNAL) ++opened;
            return base->xOpen(base, name, file, flags, out);
        };
        sqlite3_vfs_register(&vfs, 1);
    }
    ~JournalFiles() { sqlite3_vfs_unregister(&vfs); }
};

} // namespace

// A statement that changes pages all over a large index (a received transcript's segments, one
// random id each) keeps the copies of those pages in memory: once in a file, every later
// statement of the transaction would write its journal there too.
TEST(StatementJournal, AStatementThatChangesPagesAllOverAnIndexKeepsItsJournalInMemory) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("j.sqlite"));
    // The first connection configures SQLite, before the counting file system is there.
    DatabasePool::open(path)->write([](Connection& c) {
        c.executeScript(QStringLiteral(
            "CREATE TABLE line (id BLOB PRIMARY KEY NOT NULL, text TEXT NOT NULL);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
            "INSERT INTO line SELECT randomblob(16), 'Zeile ' || i FROM n;"));
    });
    JournalFiles files;
    {
        auto db = DatabasePool::open(path);
        const qint64 before = db->read([](Connection& c) {
            return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM line"));
        });
        JournalFiles::opened = 0;
        db->write([](Connection& c) {
            // About 2 000 new ids over the index's leaves: far more than SQLite's 64 KiB of pages.
            c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                                     "INSERT INTO line SELECT randomblob(16), 'neu ' || i FROM n"));
            c.execute(QStringLiteral("INSERT INTO line VALUES (randomblob(16), 'eins'), (randomblob(16), 'zwei')"));
        });
        EXPECT_EQ(JournalFiles::opened, 0);
        EXPECT_EQ(db->read([](Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM line")); }),
                  before + 2002);
    }
}
