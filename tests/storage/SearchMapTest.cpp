#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Library/History.h"
#include "Storage/Meetings/MeetingListItem.h"
#include "TestSupport.h"

#include "Sql/DatabasePool.h"

#include <atomic>
#include <deque>
#include <future>
#include <mutex>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

using namespace storage;
using fixtures::id;

namespace {

// A search that finds thousands of segments maps them to meetings through a map of the library
// that lives as long as the database object. After every kind of change, by this database, by a
// write that rolls back and by another connection on the file, the searches must list what the
// plain statement lists on the same data; changes of this database must not need a new map.
class SearchMapTest : public ::testing::Test {
protected:
    void SetUp() override {
        database->writer().write([](sql::Connection& c) {
            c.execute(QStringLiteral("INSERT INTO area (id, name) VALUES (?, 'Arbeit')"), sql::args(id(10)));
            for (int m = 0; m < meetings; ++m) {
                const QDateTime start =
                    QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC).addSecs(3600 * qint64(m / 3));
                c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status, areaId) "
                                         "VALUES (?, ?, ?, 'finished', ?)"),
                          sql::args(id(100 + m), QStringLiteral("Runde %1").arg(m), start,
                                    m % 2 ? std::optional<QUuid>() : std::optional(id(10))));
            }
            // Round robin, so that the meetings' rows interleave. #101 says the word only in
            // echoes, #102 has no segments, #106 never says it.
            for (int s = 0; s < 3'000; ++s) {
                const int m = (s * 7) % meetings;
                if (m == 2) continue;
                const bool echo = m == 1 ? s / meetings % 2 == 0 : s % 11 == 0;
                insertSegment(c, 10'000 + s, 100 + m, m == 6 || (m == 1 && !echo), echo);
            }
        });
    }

    static void insertSegment(sql::Connection& c, int segment, int meeting, bool plain, bool echo) {
        c.execute(
            QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, "
                           "isEcho) VALUES (?, ?, 'system', ?, ?, ?, 'live', ?)"),
            sql::args(id(segment), id(meeting), segment, segment + 1,
                      plain ? QStringLiteral("Zahlen und Termine") : QStringLiteral("das Budget der Woche"),
                      echo));
    }

    // The plain statement on `db`: title, notes and summary, or a non-echo segment.
    static QList<int> expected(AppDatabase& db, const QString& pattern, bool inArea) {
        const std::optional<QUuid> area = inArea ? std::optional(id(10)) : std::nullopt;
        return db.writer().read([&](sql::Connection& c) {
            QList<int> result;
            for (const QUuid& found : c.fetchColumn<QUuid>(
                     QStringLiteral(
                         "SELECT id FROM meeting m WHERE deletedAt IS NULL AND (? IS NULL OR areaId = ?) AND "
                         "("
                         "rowid IN (SELECT rowid FROM meetingSearch WHERE meetingSearch MATCH ?) OR EXISTS ("
                         "SELECT 1 FROM segment s WHERE s.meetingId = m.id AND s.isEcho = 0 AND s.rowid IN "
                         "(SELECT rowid FROM segmentSearch WHERE segmentSearch MATCH ?))) "
                         "ORDER BY startedAt DESC, rowid DESC"),
                     sql::args(area, area, pattern, pattern)))
                result << int(found.data1);
            return result;
        });
    }

    static QList<int> numbers(const QList<QUuid>& ids) {
        QList<int> result;
        for (const QUuid& meeting : ids)
            result << int(meeting.data1);
        return result;
    }

    // The searches of `db` against the plain statement; the list of meetings found.
    static QList<int> expectAgreement(AppDatabase& db) {
        const QList<int> all = expected(db, QStringLiteral("budget*"), false);
        EXPECT_EQ(numbers(db.searchMeetings(QStringLiteral("Budget"))), all);
        for (const bool inArea : {false, true}) {
            HistoryQuery query{.search = QStringLiteral("bud")};
            if (inArea) query.areaId = id(10);
            const QList<int> listed = expected(db, QStringLiteral("bud*"), inArea);
            QList<int> page;
            for (const MeetingListItem& item : db.history(query, 7, 2))
                page << int(item.meeting->id.data1);
            EXPECT_EQ(page, listed.mid(2, 7)) << "in area " << inArea;
            EXPECT_EQ(db.historyCount(query), listed.size()) << "in area " << inArea;
        }
        return all;
    }

    void write(const QString& script) {
        database->writer().write([&](sql::Connection& c) { fixtures::script(c, script); });
    }

    static constexpr int meetings = 30;
    testsupport::TempDir folder;
    const QString path = folder.file(QStringLiteral("library.sqlite"));
    std::shared_ptr<AppDatabase> database = AppDatabase::open(path);
};

TEST_F(SearchMapTest, ThisDatabasesWritesAreFollowedWithoutANewMap) {
    QList<int> found = expectAgreement(*database);
    ASSERT_FALSE(found.contains(101));
    ASSERT_FALSE(found.contains(102));
    ASSERT_FALSE(found.contains(106));
    ASSERT_TRUE(found.contains(104));
    EXPECT_EQ(database->searchMapCounts().built, 1);

    struct Step {
        const char* what;
        std::function<void()> change;
        std::function<void(const QList<int>&)> check;
    };
    const QList<Step> steps = {
        {"a new meeting and a first matching segment for #106",
         [&] {
             write("INSERT INTO meeting (id, title, startedAt, status) VALUES (#200, 'Neu', "
                   "'2026-04-01 10:00:00.000', 'finished')");
             database->writer().write([](sql::Connection& c) {
                 insertSegment(c, 20'000, 200, false, false);
                 insertSegment(c, 20'001, 106, false, false);
             });
         },
         [](const QList<int>& f) { EXPECT_TRUE(f.contains(200) && f.contains(106)); }},
        {"every matching segment of #104 deleted",
         [&] {
             write("DELETE FROM segment WHERE meetingId = #104 AND rowid IN (SELECT rowid FROM segmentSearch "
                   "WHERE segmentSearch MATCH 'budget')");
         },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(104)); }},
        {"every matching segment of #108 marked echo",
         [&] {
             QList<QUuid> segments = database->writer().read([](sql::Connection& c) {
                 return c.fetchColumn<QUuid>(fixtures::expand(
                     "SELECT id FROM segment WHERE meetingId = #108 AND rowid IN (SELECT rowid FROM "
                     "segmentSearch WHERE segmentSearch MATCH 'budget')"));
             });
             database->markEcho(segments);
         },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(108)); }},
        {"one echo of #101 no longer echo",
         [&] {
             write("UPDATE segment SET isEcho = 0 WHERE rowid = (SELECT "
                   "min(rowid) FROM segment WHERE meetingId = #101 AND isEcho)");
         },
         [](const QList<int>& f) { EXPECT_TRUE(f.contains(101)); }},
        {"#110 in the trash",
         [&] { database->moveToTrash(id(110), QDateTime(QDate(2026, 5, 1), QTime(0, 0), Qt::UTC)); },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(110)); }},
        {"#112 started first",
         [&] { write("UPDATE meeting SET startedAt = '2020-01-01 00:00:00.000' WHERE id = #112"); },
         [](const QList<int>& f) { EXPECT_EQ(f.last(), 112); }},
        {"#114 deleted with its segments", [&] { write("DELETE FROM meeting WHERE id = #114"); },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(114)); }},
        {"#116 merged into #106", [&] { database->merge(id(116), id(106), support::Clock::system()); },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(116)); }},
        {"the transcript of #120 replaced by one without the word",
         [&] {
             database->replaceMeetingTrack(
                 id(120), QStringLiteral("batch"),
                 {{QStringLiteral("1"), 0, 10, QStringLiteral("Zahlen"), std::nullopt}},
                 QStringLiteral("system"), std::nullopt);
         },
         [](const QList<int>& f) { EXPECT_FALSE(f.contains(120)); }},
        {"the transcript of #106 replaced by one with it",
         [&] {
             database->replaceMeetingTrack(
                 id(106), QStringLiteral("batch"),
                 {{QStringLiteral("1"), 0, 10, QStringLiteral("Budget"), std::nullopt}},
                 QStringLiteral("system"), std::nullopt);
         },
         [](const QList<int>& f) { EXPECT_TRUE(f.contains(106)); }},
        {"a title alone finds #102",
         [&] { write("UPDATE meeting SET title = 'Budgetrunde' WHERE id = #102"); },
         [](const QList<int>& f) { EXPECT_TRUE(f.contains(102)); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        step.check(expectAgreement(*database));
    }
    const AppDatabase::SearchMapCounts counts = database->searchMapCounts();
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(counts.echoesRead, 1);
    EXPECT_GE(counts.caughtUp, int(steps.size()));

    // A map made afresh from the changed tables gives the same answers.
    const QList<int> followed = expected(*database, QStringLiteral("budget*"), false);
    database.reset();
    database = AppDatabase::open(path);
    EXPECT_EQ(expectAgreement(*database), followed);
}

TEST_F(SearchMapTest, AWriteThatRollsBackChangesNothing) {
    expectAgreement(*database);
    EXPECT_THROW(database->writer().write([](sql::Connection& c) {
        insertSegment(c, 20'000, 106, false, false);
        c.execute(QStringLiteral("UPDATE segment SET isEcho = 1 WHERE meetingId = ?"), sql::args(id(104)));
        throw std::runtime_error("cancelled");
    }),
                 std::runtime_error);
    const QList<int> found = expectAgreement(*database);
    EXPECT_FALSE(found.contains(106));
    EXPECT_TRUE(found.contains(104));
    // The next write is followed from where the library really is.
    database->writer().write([](sql::Connection& c) { insertSegment(c, 20'001, 106, false, false); });
    EXPECT_TRUE(expectAgreement(*database).contains(106));
    EXPECT_EQ(database->searchMapCounts().built, 1);
}

// The first search of a process asks the echo marks of the rows it found instead of reading them
// all: a meeting whose first found rows are echoes must still be found by a later one, and one
// whose found rows are all echoes must not.
TEST_F(SearchMapTest, AFirstSearchAsksOnlyTheEchoMarksItNeeds) {
    write("UPDATE segment SET isEcho = 1 WHERE rowid IN (SELECT min(s.rowid) FROM segment s WHERE s.rowid IN "
          "(SELECT rowid FROM segmentSearch WHERE segmentSearch MATCH 'budget') GROUP BY s.meetingId "
          "UNION SELECT rowid FROM segment WHERE meetingId = #104)");
    const QList<int> expectedFound = expected(*database, QStringLiteral("budget*"), false);
    EXPECT_FALSE(expectedFound.contains(104));
    EXPECT_TRUE(expectedFound.contains(100));
    EXPECT_EQ(numbers(database->searchMeetings(QStringLiteral("Budget"))), expectedFound);
    EXPECT_EQ(database->searchMapCounts().echoesRead, 0);
    EXPECT_EQ(numbers(database->searchMeetings(QStringLiteral("Budget"))), expectedFound);
    EXPECT_EQ(database->searchMapCounts().echoesRead, 1);
}

// What the window makes ahead is what the searches use: none of them builds the map or reads the
// echoes again, and they find what the plain statement finds.
TEST_F(SearchMapTest, SearchesMadeAheadMakeNothingThemselves) {
    database->prepareSearches();
    AppDatabase::SearchMapCounts counts = database->searchMapCounts();
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(counts.echoesRead, 1);
    expectAgreement(*database);
    expectAgreement(*database);
    counts = database->searchMapCounts();
    EXPECT_EQ(counts.built, 1);
    EXPECT_EQ(counts.echoesRead, 1);
    EXPECT_EQ(counts.caughtUp, 0);
}

// The map is made ahead in a read, beside the writes: a write that comes while it is being made
// neither waits for it nor has the searches build it again, but is followed along the journal.
TEST_F(SearchMapTest, AWriteWhileTheMapIsMadeAheadGoesOnAndIsFollowed) {
    // The reading connections of a second database on the file stop in the map's first read of
    // the meetings until the test lets them go on.
    struct Pause {
        std::atomic<bool> armed{true};
        std::promise<void> reached, resume;
        std::shared_future<void> resumed = resume.get_future().share();

        struct Reader {
            Pause* pause;
            sqlite3* db;
        };
        std::mutex mutex;
        std::deque<Reader> readers;

        void watch(sqlite3* db) {
            std::lock_guard lock(mutex);
            sqlite3_progress_handler(db, 50, &Pause::onProgress, &readers.emplace_back(Reader{this, db}));
        }
        static int onProgress(void* reader) {
            auto [pause, db] = *static_cast<Reader*>(reader);
            for (sqlite3_stmt* s = sqlite3_next_stmt(db, nullptr); s; s = sqlite3_next_stmt(db, s)) {
                const QString statement = QString::fromUtf8(sqlite3_sql(s));
                if (!sqlite3_stmt_busy(s) || !statement.contains(QLatin1String("FROM meeting "))) continue;
                if (pause->armed.exchange(false)) {
                    pause->reached.set_value();
                    pause->resumed.wait();
                }
            }
            return 0;
        }
    } pause;
    sql::Configuration configuration = AppDatabase::configuration();
    configuration.prepare = [prepare = configuration.prepare, &pause](sql::Connection& c) {
        prepare(c);
        if (sqlite3_db_readonly(c.handle(), "main") == 1) pause.watch(c.handle());
    };
    const auto ahead = std::make_shared<AppDatabase>(sql::DatabasePool::open(path, configuration));

    std::thread making([&] { ahead->prepareSearches(); });
    ASSERT_EQ(pause.reached.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
    auto write = std::async(std::launch::async, [&] {
        ahead->writer().write([](sql::Connection& c) { insertSegment(c, 20'000, 106, false, false); });
    });
    const bool wrote = write.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    pause.resume.set_value();
    making.join();
    write.get();
    EXPECT_TRUE(wrote) << "the write waited for the map";

    EXPECT_TRUE(expectAgreement(*ahead).contains(106));
    const AppDatabase::SearchMapCounts counts = ahead->searchMapCounts();
    EXPECT_EQ(counts.built, 1);
    EXPECT_GE(counts.caughtUp, 1);
    EXPECT_EQ(counts.echoesRead, 1);
}

TEST_F(SearchMapTest, AnotherConnectionsWritesAreNotMissed) {
    expectAgreement(*database);
    sql::ConnectionOptions options;
    options.prepare = AppDatabase::configuration().prepare;
    const std::unique_ptr<sql::Connection> other = sql::Connection::open(path, options);

    // Another writer, then this database, then the other again, then this one: each time the
    // searches see every change.
    fixtures::script(*other, "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source) "
                             "VALUES (#20000, #106, 'mic', 0, 1, 'Budget', 'live')");
    EXPECT_TRUE(expectAgreement(*database).contains(106));
    write("UPDATE segment SET isEcho = 1 WHERE id = #20000");
    EXPECT_FALSE(expectAgreement(*database).contains(106));
    fixtures::script(*other, "UPDATE segment SET isEcho = 0 WHERE id = #20000; "
                             "DELETE FROM segment WHERE meetingId = #104");
    QList<int> found = expectAgreement(*database);
    EXPECT_TRUE(found.contains(106));
    EXPECT_FALSE(found.contains(104));
    database->writer().write([](sql::Connection& c) { insertSegment(c, 20'001, 104, false, false); });
    EXPECT_TRUE(expectAgreement(*database).contains(104));

    // Another writer inside a transaction that this database's write waits for.
    fixtures::script(*other, "BEGIN IMMEDIATE; DELETE FROM segment WHERE id = #20001; COMMIT");
    EXPECT_FALSE(expectAgreement(*database).contains(104));
}

} // namespace

// The map is made from each meeting's first and last segment row, one step each through the
// segments' meeting index: what making it costs does not grow with the length of the transcripts
// (without that index it read every segment of the library, a second at 10 000 meetings).
TEST(SearchMapMaking, DoesNotGrowWithTheLengthOfTheTranscripts) {
    static std::atomic<qint64> steps;
    const auto stepsToMake = [](int segmentsPerMeeting) {
        testsupport::TempDir folder;
        const QString path = folder.file(QStringLiteral("library.sqlite"));
        AppDatabase::open(path)->writer().write([&](sql::Connection& c) {
            for (int m = 0; m < 20; ++m) {
                c.execute(QStringLiteral("INSERT INTO meeting (id, title, startedAt, status) "
                                         "VALUES (?, 'Runde', ?, 'finished')"),
                          sql::args(id(100 + m), QDateTime(QDate(2026, 3, 1 + m), QTime(9, 0), Qt::UTC)));
                for (int s = 0; s < segmentsPerMeeting; ++s)
                    c.execute(QStringLiteral("INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, "
                                             "text, source) VALUES (?, ?, 'mic', ?, ?, 'das Budget', 'live')"),
                              sql::args(id(10'000 + m * 1'000 + s), id(100 + m), s, s + 1));
            }
        });
        sql::Configuration configuration = AppDatabase::configuration();
        configuration.prepare = [prepare = configuration.prepare](sql::Connection& c) {
            if (prepare) prepare(c);
            sqlite3_progress_handler(c.handle(), 1, [](void*) { return ++steps, 0; }, nullptr);
        };
        AppDatabase database(sql::DatabasePool::open(path, configuration));
        steps = 0;
        database.prepareSearches();
        EXPECT_EQ(database.searchMapCounts().built, 1);
        return steps.load();
    };
    const qint64 few = stepsToMake(5);
    const qint64 many = stepsToMake(200);
    EXPECT_LT(many, few * 3 / 2) << "5 segments a meeting: " << few << " steps, 200: " << many;
}
