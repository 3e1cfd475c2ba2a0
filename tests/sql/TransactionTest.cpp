#include "Sql/DatabasePool.h"
#include "Sql/DatabaseQueue.h"
#include "TestSupport.h"

#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace sql;

namespace {

void makeAccounts(DatabaseWriter& db) {
    db.write([](Connection& c) {
        c.executeScript(
            QStringLiteral("CREATE TABLE account (name TEXT PRIMARY KEY, balance INTEGER NOT NULL);"
                           "INSERT INTO account VALUES ('a', 100), ('b', 0);"));
    });
}

QString dump(DatabaseWriter& db) {
    return db.read([](Connection& c) {
        return *c.fetchValue<QString>(
            QStringLiteral("SELECT group_concat(name || '=' || balance) FROM account"));
    });
}

// Both kinds of database, so each behaviour is checked on the pool and on the queue.
struct Kinds : ::testing::TestWithParam<bool> {
    testsupport::TempDir dir;
    std::shared_ptr<DatabaseWriter> make() {
        if (GetParam()) return DatabasePool::open(dir.file(QStringLiteral("t.sqlite")));
        return DatabaseQueue::inMemory();
    }
};

} // namespace

TEST_P(Kinds, AWriteThatThrowsHalfWayLeavesNothingBehind) {
    auto db = make();
    makeAccounts(*db);
    const QString before = dump(*db);
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE account SET balance = balance - 30 WHERE name = 'a'"));
        c.execute(QStringLiteral("INSERT INTO account VALUES ('c', 1)"));
        c.execute(QStringLiteral("INSERT INTO account VALUES ('a', 1)")); // primary key conflict
    }),
                 DatabaseError);
    EXPECT_EQ(dump(*db), before);
    // And the connection is usable afterwards.
    db->write(
        [](Connection& c) { c.execute(QStringLiteral("UPDATE account SET balance = 1 WHERE name = 'b'")); });
    EXPECT_EQ(dump(*db), QStringLiteral("a=100,b=1"));
}

TEST_P(Kinds, AnyExceptionRollsBackNotOnlyDatabaseErrors) {
    auto db = make();
    makeAccounts(*db);
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute(QStringLiteral("DELETE FROM account"));
        throw std::runtime_error("stop");
    }),
                 std::runtime_error);
    EXPECT_EQ(dump(*db), QStringLiteral("a=100,b=0"));
}

TEST_P(Kinds, AccessesDoNotNest) {
    auto db = make();
    makeAccounts(*db);
    EXPECT_THROW(db->write([&](Connection&) { db->read([](Connection&) {}); }), DatabaseError);
    EXPECT_THROW(db->read([&](Connection&) { db->read([](Connection&) {}); }), DatabaseError);
    // A different database may be used inside.
    auto other = DatabaseQueue::inMemory();
    EXPECT_NO_THROW(db->read([&](Connection&) { other->read([](Connection&) {}); }));
}

TEST_P(Kinds, AReadCannotWrite) {
    auto db = make();
    makeAccounts(*db);
    EXPECT_THROW(db->read([](Connection& c) { c.execute(QStringLiteral("DELETE FROM account")); }),
                 DatabaseError);
    EXPECT_EQ(dump(*db), QStringLiteral("a=100,b=0"));
    db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM account WHERE name = 'b'")); });
    EXPECT_EQ(dump(*db), QStringLiteral("a=100"));
}

INSTANTIATE_TEST_SUITE_P(PoolAndQueue, Kinds, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "pool" : "queue"; });

TEST(Pool, ReadOnlyPoolReadsAndRefusesWrites) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.sqlite"));
    makeAccounts(*DatabasePool::open(path));
    Configuration readOnly;
    readOnly.readOnly = true;
    auto db = DatabasePool::open(path, readOnly);
    EXPECT_EQ(dump(*db), QStringLiteral("a=100,b=0"));
    EXPECT_THROW(db->write([](Connection& c) { c.execute(QStringLiteral("DELETE FROM account")); }),
                 DatabaseError);
    EXPECT_THROW(DatabasePool::open(dir.file(QStringLiteral("missing.sqlite")), readOnly), DatabaseError);
}

TEST(Pool, AFileThatIsNoDatabaseFailsToOpen) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.sqlite"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(4096, 'x'));
    file.close();
    EXPECT_THROW(DatabasePool::open(path), DatabaseError);
}

// A writer moves money between two rows in one transaction while readers check that every
// snapshot they see is consistent, and that nobody ever gets SQLITE_BUSY.
TEST(Pool, ReadersRunBesideTheWriterOnConsistentSnapshots) {
    testsupport::TempDir dir;
    auto db = DatabasePool::open(dir.file(QStringLiteral("t.sqlite")));
    makeAccounts(*db);
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < 6; ++r) {
        readers.emplace_back([&] {
            while (!done) {
                try {
                    const auto [a, b] = db->read([](Connection& c) {
                        const qint64 a = *c.fetchValue<qint64>(
                            QStringLiteral("SELECT balance FROM account WHERE name='a'"));
                        const qint64 b = *c.fetchValue<qint64>(
                            QStringLiteral("SELECT balance FROM account WHERE name='b'"));
                        return std::pair(a, b);
                    });
                    if (a + b != 100) ++failures;
                    ++reads;
                } catch (const DatabaseError&) {
                    ++failures;
                }
            }
        });
    }
    std::thread writer([&] {
        for (int i = 0; i < 300; ++i) {
            try {
                db->write([](Connection& c) {
                    c.execute(QStringLiteral("UPDATE account SET balance = balance - 1 WHERE name = 'a'"));
                    c.execute(QStringLiteral("UPDATE account SET balance = balance + 1 WHERE name = 'b'"));
                });
            } catch (const DatabaseError&) {
                ++failures;
            }
        }
        done = true;
    });
    writer.join();
    for (auto& t : readers)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(dump(*db), QStringLiteral("a=-200,b=300"));
}

// A long read ends once its stop holds, and the connection runs on unhindered afterwards; a stop
// that never holds changes nothing.
TEST(InterruptWhen, ALongReadEndsOnceItsStopHolds) {
    auto db = DatabaseQueue::inMemory();
    const QString longCount = QStringLiteral(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 50000000) SELECT count(*) FROM n");
    int asked = 0;
    bool stopped = false;
    EXPECT_THROW(db->read([&](Connection& c) {
        InterruptWhen interrupt(c, [&] { return ++asked > 3; });
        try {
            c.fetchValue<qint64>(longCount);
        } catch (...) {
            stopped = interrupt.stopped();
            throw;
        }
    }),
                 DatabaseError);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(asked, 4);
    const auto counted = db->read([](Connection& c) {
        InterruptWhen interrupt(c, [] { return false; });
        return *c.fetchValue<qint64>(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000) SELECT count(*) FROM n"));
    });
    EXPECT_EQ(counted, 100000);
    // The guard is gone with its scope: nothing stops the next read.
    EXPECT_EQ(db->read([&](Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT 7")); }), 7);
}
