#include "Sql/DatabasePool.h"
#include "LockHolder.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <condition_variable>
#include <gtest/gtest.h>
#include <future>
#include <mutex>
#include <thread>

using namespace sql;

namespace {

using testsupport::LockHolder;

// Releases another program's lock after `after` unless it ends first. A write that waits where it
// should have given up then lands, and the check sees a write where none was due, however slow
// the machine: no bound on the time taken.
class ReleaseLater {
public:
    ReleaseLater(LockHolder& other, std::chrono::seconds after)
        : thread_([this, &other, after] {
              std::unique_lock lock(mutex_);
              if (!ended_.wait_for(lock, after, [this] { return end_; })) other.release();
          }) {}
    ~ReleaseLater() {
        {
            std::lock_guard lock(mutex_);
            end_ = true;
        }
        ended_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool end_ = false;
    std::thread thread_;
};

// Far longer than any wait that is due here: a write that waits this long has waited by fault.
constexpr std::chrono::seconds wrongWait{30};

struct BusyLibrary : ::testing::Test {
    testsupport::TempDir dir;
    QString path = dir.file(QStringLiteral("t.sqlite"));
    // Writes off the main thread wait a minute for the lock: the wait that the main thread's
    // limit must cut short is then one no loaded machine comes near.
    std::shared_ptr<DatabasePool> db = DatabasePool::open(path, [] {
        Configuration configuration;
        configuration.busyTimeoutMs = 60000;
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
    {
        ReleaseLater late(other, wrongWait);
        try {
            insert();
            FAIL() << "waited for another program's lock until it went";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.isBusy());
            EXPECT_EQ(error.description(),
                      QStringLiteral("Die Bibliothek ist gerade von einem anderen Programm gesperrt."));
            EXPECT_NE(std::string(error.what()).find("SQLite error 5"), std::string::npos) << error.what();
        }
    }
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
    {
        // Behind the worker, the main thread's write would land once the lock goes.
        ReleaseLater late(other, wrongWait);
        EXPECT_THROW(insert(), DatabaseError);
    }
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
            ADD_FAILURE() << "waited past the patience until the lock went";
        } catch (const DatabaseError& error) {
            EXPECT_TRUE(error.isBusy());
        }
        return elapsed.elapsed();
    });
    ReleaseLater late(other, wrongWait);
    // Through the pool's minute, the worker would have written once the lock went.
    EXPECT_GE(worker.get(), 190);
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
