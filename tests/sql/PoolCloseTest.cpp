#include "Sql/DatabasePool.h"
#include "TestSupport.h"

#include <QFileInfo>
#include <gtest/gtest.h>
#include <future>
#include <sqlite3.h>

using namespace sql;

// A read that would take minutes on its own is interrupted by the close, which then closes every
// connection: the log is gone from beside the file, and later reads and writes fail.
TEST(PoolClose, InterruptsAReadUnderWayAndClosesEveryConnection) {
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("t.sqlite"));
    std::shared_ptr<DatabasePool> db = DatabasePool::open(path);
    db->write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x INTEGER)")); });
    db->write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (1)")); });
    ASSERT_TRUE(QFileInfo::exists(path + QStringLiteral("-wal")));
    std::promise<void> begun;
    auto long_read = std::async(std::launch::async, [&] {
        db->read([&](Connection& c) {
            c.fetchValue<qint64>(QStringLiteral("SELECT x FROM t"));
            begun.set_value();
            return c.fetchValue<qint64>(QStringLiteral(
                "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300000000) SELECT count(*) FROM n"));
        });
    });
    begun.get_future().wait();
    EXPECT_TRUE(db->close(std::chrono::seconds(5)));
    try {
        long_read.get();
        ADD_FAILURE() << "the long read ended by itself";
    } catch (const DatabaseError& error) {
        EXPECT_EQ(error.primaryResultCode(), SQLITE_INTERRUPT) << error.what();
    }
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral("-wal")));
    EXPECT_THROW(db->read([](Connection& c) { return c.fetchValue<qint64>(QStringLiteral("SELECT 1")); }),
                 DatabaseError);
    EXPECT_THROW(db->write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (2)")); }),
                 DatabaseError);
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(other, "SELECT count(*) FROM t", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 1);
    sqlite3_finalize(statement);
    sqlite3_close(other);
}
