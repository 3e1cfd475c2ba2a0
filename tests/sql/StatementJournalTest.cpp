#include "Sql/DatabasePool.h"
#include "Sql/MemoryJournals.h"
#include "Support/PrivateTemporaryFolder.h"
#include "TestSupport.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

using namespace sql;

namespace {

// The folders of the temporary files SQLite holds open, read from the process's descriptors: SQLite
// names, opens and unlinks such a file at once, and keeps a statement journal's file open until
// the transaction ends.
QStringList openTemporaryFolders() {
    QStringList folders;
    for (const QString& fd : QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System)) {
        char target[4096];
        const ssize_t length = ::readlink(("/proc/self/fd/" + fd.toStdString()).c_str(), target, sizeof target);
        const QString text = QString::fromLocal8Bit(target, length > 0 ? int(length) : 0);
        if (text.contains(QLatin1String("/etilqs_"))) folders << text.section(QLatin1String("/etilqs_"), 0, 0);
    }
    return folders;
}

qint64 count(DatabasePool& db, const char* table) {
    return db.read([table](Connection& c) {
        return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM %1").arg(QLatin1String(table)));
    });
}

// A table of `rows` rows of one 4 KiB page each: a statement that rewrites them all journals a
// page per row.
std::shared_ptr<DatabasePool> pages(const QString& path, int rows) {
    auto db = DatabasePool::open(path);
    db->write([rows](Connection& c) {
        c.execute(QStringLiteral("CREATE TABLE page (id INTEGER PRIMARY KEY, body BLOB NOT NULL)"));
        c.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                 "INSERT INTO page SELECT i, randomblob(3900) FROM n"),
                  args(rows));
    });
    return db;
}

QByteArray contentOf(Connection& c) {
    QByteArray all;
    c.query(QStringLiteral("SELECT body FROM page ORDER BY id"), {},
            [&all](const Row& row) { all += row.get<QByteArray>(0); });
    return all;
}

} // namespace

// A statement's journal that outgrows memory holds copies of the library's pages: its file goes
// into the program's private folder, never the shared ones SQLite would pick (/var/tmp, /tmp).
TEST(StatementJournal, AJournalThatOutgrowsMemoryGoesIntoThePrivateFolder) {
    testsupport::TempDir dir;
    const int rows = int(memoryJournalLimit / 4096) + 1000;
    auto db = pages(dir.file(QStringLiteral("j.sqlite")), rows);
    const std::optional<QString> privateFolder = support::privateTemporaryFolder();
    ASSERT_TRUE(privateFolder);
    QStringList folders;
    db->write([&](Connection& c) {
        c.execute(QStringLiteral("INSERT INTO page (body) VALUES (x'00')"));
        c.execute(QStringLiteral("UPDATE page SET body = randomblob(3900) WHERE id <= ?"), args(rows));
        folders = openTemporaryFolders();
    });
    EXPECT_EQ(count(*db, "page"), rows + 1);
    ASSERT_FALSE(folders.isEmpty());
    for (const QString& folder : folders)
        EXPECT_EQ(folder, QDir(*privateFolder).canonicalPath());
}

// A statement that fails after rewriting every row is undone from its journal, whether the journal
// stayed in memory (a few MiB: no file at all) or moved into a file halfway; the transaction goes
// on and commits.
TEST(StatementJournal, AFailedStatementIsUndoneFromItsJournalInMemoryOrInAFile) {
    struct Case {
        int rows;
        bool file;
    };
    for (const Case& test : {Case{1000, false}, Case{int(memoryJournalLimit / 4096) + 1000, true}}) {
        SCOPED_TRACE(test.rows);
        testsupport::TempDir dir;
        auto db = pages(dir.file(QStringLiteral("u.sqlite")), test.rows);
        QByteArray before;
        QStringList folders;
        db->write([&](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO page (body) VALUES (x'01')"));
            before = contentOf(c);
            // The last row's NULL fails the statement after every other row was rewritten.
            try {
                c.execute(QStringLiteral("UPDATE page SET body = CASE WHEN id = ? THEN NULL ELSE randomblob(3900) END"),
                          args(test.rows));
                ADD_FAILURE() << "the update went through";
            } catch (const DatabaseError& error) {
                EXPECT_EQ(error.resultCode(), SQLITE_CONSTRAINT_NOTNULL) << error.description().toStdString();
            }
            folders = openTemporaryFolders();
            EXPECT_EQ(contentOf(c), before);
            c.execute(QStringLiteral("INSERT INTO page (body) VALUES (x'02')"));
        });
        EXPECT_EQ(folders.isEmpty(), !test.file) << folders.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(db->read([](Connection& c) { return contentOf(c); }), before + QByteArray::fromHex("02"));
    }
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
