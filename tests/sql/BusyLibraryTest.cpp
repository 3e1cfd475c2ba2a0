#include "Sql/DatabasePool.h"
#include "LockHolder.h"
#include "TestSupport.h"
#include "TestEnvironment.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <future>
#include <thread>

using namespace sql;

namespace {

using testsupport::LockHolder;

struct BusyLibrary : ::testing::Test {
    testsupport::TempDir dir;
    QString path = dir.file(QStringLiteral("t.sqlite"));
    std::shared_ptr<DatabasePool> db = DatabasePool::open(path, [] {
        Configuration configuration;
        configuration.mainThreadBusyTimeoutMs = 50;
        return configuration;
    }());
    void SetUp() override {
        db->write([](Connection& c) { c.execute(QStringLiteral("CREATE TABLE t (x INTEGER)")); });
    }
    void insert() {
        db->write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO t VALUES (1)")); });
    }
    qint64 rows() {
        return db->read([](Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT count(*) FROM t")); });
    }
};

} // namespace

// The event loop's thread never waits out the five-second time-out.
TEST_F(BusyLibrary, AWriteOnTheMainThreadGivesUpAtOnce) {
    LockHolder other(path);
    ASSERT_TRUE(other.locked());
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        insert();
        FAIL() << "wrote under another program's lock";
    } catch (const DatabaseError& error) {
        EXPECT_TRUE(error.isBusy());
        EXPECT_EQ(error.description(), QStringLiteral("Die Bibliothek ist gerade von einem anderen Programm gesperrt."));
        EXPECT_NE(std::string(error.what()).find("SQLite error 5"), std::string::npos) << error.what();
    }
    EXPECT_LT(elapsed.elapsed(), testsupport::wallClockBound(100));
    other.release();
    insert();
    EXPECT_EQ(rows(), 1);
}

// A worker waits as before, and lands its write once the lock goes.
TEST_F(BusyLibrary, WithoutAMainThreadLimitTheMainThreadWaitsAsBefore) {
    db = DatabasePool::open(path);
    LockHolder other(path);
    auto release = std::async(std::launch::async, [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.release();
    });
    insert();
    release.get();
    EXPECT_EQ(rows(), 1);
}

TEST_F(BusyLibrary, AWorkerWaitsForTheLockAndWrites) {
    LockHolder other(path);
    QElapsedTimer elapsed;
    elapsed.start();
    auto worker = std::async(std::launch::async, [&] { insert(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.release();
    worker.get();
    EXPECT_GE(elapsed.elapsed(), 250);
    EXPECT_EQ(rows(), 1);
}

// A worker waiting for another program's lock keeps no lock of this process: the main thread's
// write does not queue behind it for the worker's five seconds.
TEST_F(BusyLibrary, AWaitingWorkerDoesNotHoldUpTheMainThread) {
    LockHolder other(path);
    auto worker = std::async(std::launch::async, [&] { insert(); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_THROW(insert(), DatabaseError);
    EXPECT_LT(elapsed.elapsed(), testsupport::wallClockBound(100));
    other.release();
    worker.get();
    insert();
    EXPECT_EQ(rows(), 2);
}

TEST_F(BusyLibrary, APatienceScopeBoundsTheWaitOfItsThread) {
    LockHolder other(path);
    auto worker = std::async(std::launch::async, [&] {
        BusyPatience patience(std::chrono::milliseconds(200));
        QElapsedTimer elapsed;
        elapsed.start();
        try {
            insert();
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.isBusy());
        }
        return elapsed.elapsed();
    });
    const qint64 waited = worker.get();
    EXPECT_GE(waited, 190);
    EXPECT_LT(waited, 1000);
}

TEST(DatabaseErrorText, SaysInGermanWhatTheUserCanActOnAndKeepsTheCodeForLogs) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {SQLITE_BUSY, "Die Bibliothek ist gerade von einem anderen Programm gesperrt."},
        {SQLITE_BUSY_SNAPSHOT, "Die Bibliothek ist gerade von einem anderen Programm gesperrt."},
        {SQLITE_LOCKED, "Die Bibliothek ist gerade von einem anderen Programm gesperrt."},
        {SQLITE_FULL, "Der Speicherplatz ist voll: die Bibliothek kann nichts mehr speichern."},
        {SQLITE_READONLY, "Die Bibliothek lässt sich nur lesen, nicht schreiben."},
        {SQLITE_READONLY_DBMOVED, "Die Bibliothek lässt sich nur lesen, nicht schreiben."},
        {SQLITE_CORRUPT, "Die Bibliothek ist beschädigt."},
        {SQLITE_NOTADB, "Die Bibliothek ist beschädigt."},
        {SQLITE_CONSTRAINT_UNIQUE, "Die Datenbank meldet einen Fehler (2067: UNIQUE constraint failed: t.x)."},
    };
    for (const Case& c : cases) {
        const DatabaseError error(DatabaseError::Kind::sqlite, c.code,
                                  c.code == SQLITE_CONSTRAINT_UNIQUE ? QStringLiteral("UNIQUE constraint failed: t.x")
                                                                     : QString::fromUtf8(sqlite3_errstr(c.code)));
        EXPECT_EQ(error.description(), QString::fromUtf8(c.text)) << c.code;
        EXPECT_EQ(std::string(error.what()).rfind("SQLite error " + std::to_string(c.code) + ": ", 0), 0u)
            << error.what();
    }
}
