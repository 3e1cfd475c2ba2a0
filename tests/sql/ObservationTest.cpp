/*
 * Checks when an observed read is run again and where its values arrive. Most tests observe a
 * query on an in-memory database with immediate delivery, commit a change and compare the
 * collected values, in which the first entry is the value from before the change. The later tests
 * open a pool on a file and deliver to a context object, so values arrive only while the test runs
 * the event loop. They write from another thread or between the start and the first read to check
 * thread, order and number of deliveries.
 */
#include "Sql/DatabasePool.h"
#include "Sql/DatabaseQueue.h"
#include "Sql/ValueObservation.h"
#include "TestSupport.h"

#include <QThread>
#include <algorithm>
#include <mutex>
#include <thread>
#include <gtest/gtest.h>

using namespace sql;

namespace {

struct Fixture : ::testing::Test {
    std::shared_ptr<DatabaseWriter> db = DatabaseQueue::inMemory();

    // Also called by hand by a test that replaces db and needs the tables again.
    void SetUp() override {
        db->write([](Connection& c) {
            // itemSearch keeps no copy of the titles, so the triggers must pass on each change;
            // its 'delete' command needs the old title to find the entries to remove. The first
            // item comes after the triggers and is therefore indexed. It belongs to owner 1, so
            // deleting that owner deletes it too.
            c.executeScript(QStringLiteral(
                "CREATE TABLE item (id INTEGER PRIMARY KEY, title TEXT NOT NULL, note TEXT NOT NULL DEFAULT "
                "'',"
                "  ownerId INTEGER REFERENCES owner(id) ON DELETE CASCADE);"
                "CREATE TABLE owner (id INTEGER PRIMARY KEY, name TEXT);"
                "CREATE TABLE other (x INTEGER);"
                "CREATE VIRTUAL TABLE itemSearch USING fts5(title, content='item', content_rowid='id');"
                "CREATE TRIGGER item_ai AFTER INSERT ON item BEGIN"
                "  INSERT INTO itemSearch(rowid, title) VALUES (new.id, new.title); END;"
                "CREATE TRIGGER item_ad AFTER DELETE ON item BEGIN"
                "  INSERT INTO itemSearch(itemSearch, rowid, title) VALUES ('delete', old.id, old.title); "
                "END;"
                "CREATE TRIGGER item_au AFTER UPDATE ON item BEGIN"
                "  INSERT INTO itemSearch(itemSearch, rowid, title) VALUES ('delete', old.id, old.title);"
                "  INSERT INTO itemSearch(rowid, title) VALUES (new.id, new.title); END;"
                "INSERT INTO owner VALUES (1, 'o');"
                "INSERT INTO item (id, title, ownerId) VALUES (1, 'alpha', 1);"));
        });
    }

    void exec(const QString& sql) {
        // Each call is a commit of its own, and so one possible delivery.
        db->write([&](Connection& c) { c.execute(sql); });
    }

    // Observes a query's first column as text, collecting every delivered value.
    std::unique_ptr<Observation> watch(const QString& sql, QStringList& values) {
        // The callback keeps a reference to values, so the list must be declared before the
        // observation and destroyed after it.
        return observe<QString>(
            db,
            [sql](Connection& c) {
                // The outer optional is empty when there is no row, the inner one when the column
                // is NULL, as group_concat() gives over no rows. Both become a null QString, so
                // neither ends the observation with an error.
                return c.fetchValue<std::optional<QString>>(sql).value_or(std::nullopt).value_or(QString());
            },
            Scheduler::immediate(), [&values](const QString& v) { values.append(v); });
    }
};

} // namespace

TEST_F(Fixture, FirstValueIsDeliveredAtOnceEvenWhenNothingChanges) {
    QStringList values;
    auto observation = watch(QStringLiteral("SELECT group_concat(title) FROM item"), values);
    // No event loop has run: immediate delivery means the first value is there when observe()
    // returns.
    EXPECT_EQ(values, QStringList{QStringLiteral("alpha")});
}

// Which commits re-deliver a value that reads item.title (with a filter on item.note).
TEST_F(Fixture, OnlyChangesToWhatTheReadTouchedRedeliver) {
    struct Case {
        const char* change;
        bool redelivers;
    };
    const Case cases[] = {
        {"UPDATE item SET title = 'beta'", true},
        {"UPDATE item SET note = 'x'", true},      // read by the WHERE clause
        {"UPDATE item SET ownerId = NULL", false}, // a column the read never touched
        {"INSERT INTO item (id, title) VALUES (2, 'gamma')", true},
        {"DELETE FROM item", true}, // no WHERE: must not slip past as a truncation
        {"INSERT INTO other VALUES (1)", false},
        {"UPDATE owner SET name = 'p'", false},
        {"DELETE FROM owner", true}, // cascades into item
    };
    for (const Case& c : cases) {
        // Each case starts from the same single row, so an earlier change cannot hide or cause a
        // delivery.
        db = DatabaseQueue::inMemory();
        SetUp(); // fresh tables
        QStringList values;
        auto observation =
            watch(QStringLiteral("SELECT group_concat(title) FROM item WHERE note = ''"), values);
        exec(QString::fromLatin1(c.change));
        // 2 is the first value and one more after the commit, 1 the first value alone. The count
        // is compared and not the text, since a commit may deliver an equal value.
        EXPECT_EQ(values.size(), c.redelivers ? 2 : 1) << c.change;
    }
}

TEST_F(Fixture, CountingRowsRedeliversOnInsertAndDeleteButNotOnUpdate) {
    QStringList values;
    // The concatenation turns the count into text, the type that watch() reads.
    auto observation = watch(QStringLiteral("SELECT count(*) || '' FROM item"), values);
    // The read uses no column of item, so a changed title must not run it again, although the
    // update trigger writes to the search index.
    exec(QStringLiteral("UPDATE item SET title = 'beta'"));
    EXPECT_EQ(values.size(), 1);
    exec(QStringLiteral("INSERT INTO item (id, title) VALUES (2, 'gamma')"));
    EXPECT_EQ(values, (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
}

TEST_F(Fixture, FullTextReadsFollowTheirContentTable) {
    QStringList values;
    auto observation = watch(
        QStringLiteral("SELECT group_concat(rowid) FROM itemSearch WHERE itemSearch MATCH 'beta'"), values);
    // The statement names only item, while the read names only itemSearch; the trigger connects
    // them. Before the update nothing matches "beta", hence the null string as first value.
    exec(QStringLiteral("UPDATE item SET title = 'beta' WHERE id = 1"));
    EXPECT_EQ(values, (QStringList{QString(), QStringLiteral("1")}));
}

TEST_F(Fixture, RolledBackWritesAndReadsDeliverNothing) {
    QStringList values;
    auto observation = watch(QStringLiteral("SELECT group_concat(title) FROM item"), values);
    // The exception leaves the write block, which rolls back the update, and then reaches the
    // caller unchanged.
    EXPECT_THROW(db->write([](Connection& c) {
        c.execute(QStringLiteral("UPDATE item SET title = 'beta'"));
        throw std::runtime_error("no");
    }),
                 std::runtime_error);
    // A read commits no change, even when it touches the observed table.
    db->read([](Connection& c) { c.execute(QStringLiteral("SELECT * FROM item")); });
    EXPECT_EQ(values.size(), 1);
}

TEST_F(Fixture, EveryCommitGetsItsOwnFreshValue) {
    QStringList values;
    auto observation = watch(QStringLiteral("SELECT group_concat(title) FROM item"), values);
    exec(QStringLiteral("UPDATE item SET title = 'b'"));
    exec(QStringLiteral("UPDATE item SET title = 'c'"));
    exec(QStringLiteral("UPDATE item SET title = 'c'")); // same value, still a committed change
    EXPECT_EQ(values, (QStringList{QStringLiteral("alpha"), QStringLiteral("b"), QStringLiteral("c"),
                                   QStringLiteral("c")}));
}

TEST_F(Fixture, CancellingStopsDelivery) {
    QStringList values;
    auto observation = watch(QStringLiteral("SELECT group_concat(title) FROM item"), values);
    // The first write follows cancel() while the object still exists, the second follows its
    // destruction. Neither may add to the first value.
    observation->cancel();
    exec(QStringLiteral("UPDATE item SET title = 'beta'"));
    observation.reset();
    exec(QStringLiteral("UPDATE item SET title = 'gamma'"));
    EXPECT_EQ(values.size(), 1);
}

TEST_F(Fixture, AReadErrorEndsTheObservationWithThatError) {
    QStringList values;
    int errors = 0;
    auto observation = observe<QString>(
        db,
        [](Connection& c) {
            const auto title = c.fetchValue<QString>(QStringLiteral("SELECT title FROM item WHERE id = 1"));
            // After the delete the new read finds no row and throws. That goes to the error
            // handler and not to the writer, whose commit has already succeeded.
            if (!title) throw DatabaseError::decoding(QStringLiteral("gone"));
            return *title;
        },
        Scheduler::immediate(), [&](const QString& v) { values.append(v); },
        [&](std::exception_ptr) { ++errors; });
    exec(QStringLiteral("DELETE FROM item"));
    // This row would make the read succeed again, but an ended observation does not start anew.
    exec(QStringLiteral("INSERT INTO item (id, title) VALUES (1, 'back')"));
    EXPECT_EQ(values.size(), 1);
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(observation->isCancelled());
}

TEST_F(Fixture, AWriteInsideADeliveryIsObservedToo) {
    QStringList values;
    bool wrote = false;
    auto observation = observe<QString>(
        db,
        [](Connection& c) {
            return *c.fetchValue<QString>(QStringLiteral("SELECT group_concat(title) FROM item"));
        },
        Scheduler::immediate(),
        [&](const QString& v) {
            values.append(v);
            // Without the flag each delivery would write and so cause the next one, without end.
            if (!wrote) {
                wrote = true;
                // Appended before this write, "alpha" stays in front even if the inner delivery
                // happens during the write.
                exec(QStringLiteral("UPDATE item SET title = 'inner'"));
            }
        });
    EXPECT_EQ(values, (QStringList{QStringLiteral("alpha"), QStringLiteral("inner")}));
}

TEST(ObservationOnEventLoop, DeliversOnTheContextThreadFromAnotherThreadsWrites) {
    // Declared before the database, so that the files are closed before the folder is removed.
    testsupport::TempDir dir;
    auto db = DatabasePool::open(dir.file(QStringLiteral("t.sqlite")));
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0);"));
    });
    QObject context;
    QList<qint64> values;
    QList<Qt::HANDLE> threads;
    auto observation = observe<qint64>(
        db, [](Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT v FROM t")); },
        Scheduler::on(&context),
        [&](const qint64& v) {
            values.append(v);
            threads.append(QThread::currentThreadId());
        });
    EXPECT_TRUE(values.isEmpty()); // delivered through the event loop
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 1; }));
    std::thread writer([&] {
        for (int i = 1; i <= 3; ++i)
            db->write([i](Connection& c) { c.execute(QStringLiteral("UPDATE t SET v = ?"), args(i)); });
    });
    // This thread runs no events while it waits, so the writer's commits must not depend on a
    // delivery being finished; otherwise both would wait for each other.
    writer.join();
    // The first value and one for each of the three commits, although all three were made before
    // the loop ran again.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 4; }));
    EXPECT_EQ(values.last(), 3);
    for (Qt::HANDLE t : threads)
        EXPECT_EQ(t, QThread::currentThreadId());
}

// The first read runs later, through the event loop; commits before it are already part of it.
// They must not queue a second read of their own (an extra, equal value for observations that keep
// equal values), and the first value must show them.
TEST(ObservationOnEventLoop, CommitsBeforeTheFirstReadAreInTheFirstValueOnly) {
    testsupport::TempDir dir;
    auto db = DatabasePool::open(dir.file(QStringLiteral("t.sqlite")));
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0);"
                                       "CREATE TABLE other (x INTEGER);"));
    });
    QObject context;
    QList<qint64> values;
    auto observation = observe<qint64>(
        db, [](Connection& c) { return *c.fetchValue<qint64>(QStringLiteral("SELECT v FROM t")); },
        Scheduler::on(&context), [&](const qint64& v) { values.append(v); });
    // The event loop has not run since observe(), so the first read is still to come and the two
    // writes below precede it.
    ASSERT_TRUE(values.isEmpty());
    db->write([](Connection& c) { c.execute(QStringLiteral("UPDATE t SET v = 1")); });
    db->write([](Connection& c) { c.execute(QStringLiteral("INSERT INTO other VALUES (1)")); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !values.isEmpty(); }));
    // A later commit's value follows the first directly: anything queued in between would come first.
    db->write([](Connection& c) { c.execute(QStringLiteral("UPDATE t SET v = 2")); });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() >= 2; }));
    // A leading 0 would mean a first value older than the commits, a second 1 an extra read queued
    // by one of them.
    EXPECT_EQ(values, (QList<qint64>{1, 2}));
}

// A background observation reads off the context's thread and delivers on it, every commit's value
// in commit order, and nothing once the context is gone.
TEST(ObservationInBackground, ReadsOnAWorkerAndDeliversInOrderOnTheContextThread) {
    testsupport::TempDir dir;
    auto db = DatabasePool::open(dir.file(QStringLiteral("t.sqlite")));
    db->write([](Connection& c) {
        c.executeScript(QStringLiteral("CREATE TABLE t (v INTEGER); INSERT INTO t VALUES (0);"));
    });
    // On the heap, so that the test can destroy it while the observation still exists.
    auto context = std::make_unique<QObject>();
    QList<qint64> values;
    QList<Qt::HANDLE> readers, deliveries;
    // Guards readers alone, which is filled on a worker. values and deliveries are touched only on
    // the context's thread and need no lock.
    std::mutex readersMutex;
    auto observation = observe<qint64>(
        db,
        [&](Connection& c) {
            {
                std::lock_guard lock(readersMutex);
                readers.append(QThread::currentThreadId());
            }
            return *c.fetchValue<qint64>(QStringLiteral("SELECT v FROM t"));
        },
        Scheduler::background(context.get()),
        [&](const qint64& v) {
            values.append(v);
            deliveries.append(QThread::currentThreadId());
        });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 1; }));
    std::thread writer([&] {
        for (int i = 1; i <= 20; ++i)
            db->write([i](Connection& c) { c.execute(QStringLiteral("UPDATE t SET v = ?"), args(i)); });
    });
    writer.join();
    // Waits for the last committed value and not for a number of deliveries.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return !values.isEmpty() && values.last() == 20; }));
    // Equal neighbours pass, but a 5 after a 6 does not.
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end())) << "values out of commit order";
    for (Qt::HANDLE t : deliveries)
        EXPECT_EQ(t, QThread::currentThreadId());
    {
        std::lock_guard lock(readersMutex);
        for (Qt::HANDLE t : readers)
            EXPECT_NE(t, QThread::currentThreadId());
    }
    // Gone context: a commit after it delivers nothing (and reaches no freed object).
    const qsizetype before = values.size();
    // Only the context goes; the observation is neither cancelled nor destroyed, so the missing
    // context alone must stop the delivery.
    context.reset();
    db->write([](Connection& c) { c.execute(QStringLiteral("UPDATE t SET v = 99")); });
    // The condition is never met, so the loop runs until the limit and gives a stray delivery the
    // time to show up.
    testsupport::processEventsUntil([] { return false; }, 300);
    EXPECT_EQ(values.size(), before);
}
