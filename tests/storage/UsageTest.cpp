#include "LibraryFixtures.h"
#include "Storage/Database/AppDatabase.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace storage;
using Kind = UsageRecord::Kind;

namespace {

using fixtures::utc;

UsageRecord usage(int n, const char* date, Kind kind = Kind::batch, double cost = 0.5) {
    return UsageRecord{.id = fixtures::id(n),
                       .date = utc(date),
                       .provider = QStringLiteral("soniox"),
                       .kind = kind,
                       .quantity = 60.25,
                       .costUSD = cost};
}

struct Usage : ::testing::Test {
    testsupport::TempDir dir;
    std::shared_ptr<AppDatabase> db = AppDatabase::open(dir.file(QStringLiteral("veskara.sqlite")));

    qint64 count(const QString& query) {
        return db->writer().read([&](sql::Connection& c) { return fixtures::count(c, query); });
    }
    void exec(const QString& text) {
        db->writer().write([&](sql::Connection& c) { fixtures::script(c, text); });
    }
};

} // namespace

TEST_F(Usage, RecordsAreStoredWholeAndListedByDate) {
    EXPECT_FALSE(db->hasUsageRecords());
    UsageRecord late = usage(1, "2025-03-04T12:00:00.000Z", Kind::chat, 0.125);
    late.meetingId = fixtures::id(9); // no meeting #9 exists: the ledger has no foreign key
    late.estimated = true;
    const UsageRecord early = usage(2, "2025-03-01T08:00:00.000Z", Kind::live);
    const UsageRecord sameTime = usage(3, "2025-03-01T08:00:00.000Z", Kind::comparison);
    db->recordUsage(late);
    db->recordUsage(QList<UsageRecord>{early, sameTime});

    EXPECT_TRUE(db->hasUsageRecords());
    EXPECT_EQ(db->usageRecords(), (QList<UsageRecord>{early, sameTime, late}));
    EXPECT_EQ(
        count(QStringLiteral("SELECT count(*) FROM usageRecord WHERE id = #2 AND meetingId IS NULL "
                             "AND kind = 'live' AND estimated = 0 AND date = '2025-03-01 08:00:00.000'")),
        1);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM usageRecord WHERE id = #1 AND meetingId = #9 "
                                   "AND kind = 'chat' AND estimated = 1")),
              1);
}

TEST_F(Usage, EveryKindReadsFromItsStoredTextAndAnyOtherTextFailsTheFetch) {
    const std::pair<const char*, Kind> kinds[] = {{"live", Kind::live},
                                                  {"batch", Kind::batch},
                                                  {"summary", Kind::summary},
                                                  {"comparison", Kind::comparison},
                                                  {"chat", Kind::chat}};
    for (const auto& [text, kind] : kinds) {
        exec(QStringLiteral(
                 "DELETE FROM usageRecord; INSERT INTO usageRecord "
                 "(id, date, provider, kind, quantity, costUSD) VALUES (#1, '2025-01-01', 'x', '%1', 1, 2)")
                 .arg(QLatin1String(text)));
        ASSERT_EQ(db->usageRecords().size(), 1);
        EXPECT_EQ(db->usageRecords().first().kind, kind) << text;
    }
    exec(QStringLiteral("INSERT INTO usageRecord (id, date, provider, kind, quantity, costUSD) "
                        "VALUES (#2, '2025-01-01', 'x', 'Live', 1, 2)"));
    try {
        db->usageRecords();
        FAIL() << "a record of unknown kind was read";
    } catch (const sql::DatabaseError& error) {
        EXPECT_EQ(error.kind(), sql::DatabaseError::Kind::decoding);
    }
}

TEST_F(Usage, AFailingInsertLeavesNothingOfItsList) {
    db->recordUsage(usage(1, "2025-03-01T08:00:00.000Z"));
    const QList<QList<UsageRecord>> failing = {
        {usage(2, "2025-03-02T08:00:00.000Z"), usage(2, "2025-03-03T08:00:00.000Z")}, // repeats the first
        {usage(3, "2025-03-02T08:00:00.000Z"), usage(1, "2025-03-03T08:00:00.000Z")}, // repeats a stored one
        {usage(1, "2025-03-02T08:00:00.000Z")},
    };
    for (const QList<UsageRecord>& list : failing) {
        try {
            db->recordUsage(list);
            ADD_FAILURE() << "a duplicate id was inserted";
        } catch (const sql::DatabaseError& error) {
            EXPECT_EQ(error.primaryResultCode(), 19); // SQLITE_CONSTRAINT
        }
        EXPECT_EQ(db->usageRecords(), QList<UsageRecord>{usage(1, "2025-03-01T08:00:00.000Z")});
    }
}

TEST_F(Usage, FactsDescribeEveryEndedMeetingInTableOrder) {
    // Rows are inserted #1, #2, #4, #3 so that table order and id order differ.
    exec(QString::fromUtf8(
        "INSERT INTO meeting (id, startedAt, endedAt, status, liveProvider, summaryMarkdown) VALUES"
        " (#1, '2025-01-01 10:00:00.000', '2025-01-01 10:30:00.500', 'ended', 'soniox', '👍🏽 Gut'),"
        " (#2, '2025-01-02 10:00:00.000', NULL, 'recording', 'soniox', NULL),"
        " (#4, '2025-01-04 10:00:00.000', '2025-01-04 10:00:01.000', 'ended', NULL, '');"
        "INSERT INTO meeting (id, startedAt, endedAt, status, deletedAt) VALUES"
        " (#3, '2025-01-03 10:00:00.000', '2025-01-03 09:00:00.000', 'ended', '2025-02-01');"
        "INSERT INTO segment (id, meetingId, trackKind, startMs, endMs, text, source, provider) VALUES"
        " (#10, #1, 'mic', 0, 1, 'Grüße', 'batch', 'deepgram'),"
        " (#11, #1, 'mic', 1, 2, 'ab', 'batch', 'deepgram'),"
        " (#12, #1, 'system', 2, 3, '😀', 'batch', 'soniox'),"
        " (#13, #1, 'system', 3, 4, 'hallo', 'live', 'speechmatics'),"
        " (#14, #1, 'system', 4, 5, 'x', 'batch', NULL),"
        " (#15, #1, 'system', 5, 6, 'y', 'batch', 'elevenlabs'),"
        " (#16, #2, 'mic', 0, 1, 'läuft', 'batch', 'deepgram');"
        "INSERT INTO summaryVersion (id, meetingId, markdown, createdAt) VALUES"
        " (#20, #1, 'a', '2025-01-01'), (#21, #1, 'b', '2025-01-01'), (#22, #3, 'c', '2025-01-03');"));

    const QList<UsageFacts> expected = {
        {.meetingId = fixtures::id(1),
         .startedAt = utc("2025-01-01T10:00:00Z"),
         .seconds = 1800.5,
         .liveProvider = QStringLiteral("soniox"),
         // The provider written last wins for a track.
         .batchProviders = {{QStringLiteral("mic"), QStringLiteral("deepgram")},
                            {QStringLiteral("system"), QStringLiteral("elevenlabs")}},
         .transcriptCharacters = 5 + 2 + 1 + 5 + 1 + 1, // SQLite LENGTH counts code points
         .summaryCharacters = 5,                        // the thumb with its skin tone is one
         .summaryCount = 3},
        {.meetingId = fixtures::id(4),
         .startedAt = utc("2025-01-04T10:00:00Z"),
         .seconds = 1,
         .summaryCharacters = 0,
         .summaryCount = 1}, // an empty summary is still a summary
        {.meetingId = fixtures::id(3),
         .startedAt = utc("2025-01-03T10:00:00Z"),
         .seconds = 0,       // ended before it started
         .summaryCount = 0}, // versions without a summary count for nothing
    };
    EXPECT_EQ(db->usageFacts(), expected);
}

TEST_F(Usage, ObservationDeliversTheListFirstAndAfterEachLedgerCommitOnTheObserversThread) {
    QObject context;
    QList<QList<UsageRecord>> values;
    bool onContextThread = true;
    auto observation = db->observeUsage(
        [&](const QList<UsageRecord>& records) {
            onContextThread = onContextThread && QThread::currentThread() == context.thread();
            values.append(records);
        },
        sql::Scheduler::on(&context));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 1; }));
    EXPECT_TRUE(values[0].isEmpty());

    const UsageRecord first = usage(1, "2025-03-02T08:00:00.000Z");
    std::thread([&] { db->recordUsage(first); }).join();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 2; }));
    EXPECT_EQ(values[1], QList<UsageRecord>{first});

    // A commit elsewhere delivers nothing; the next ledger commit delivers the full list.
    db->saveSelfContact(QStringLiteral("Ada"));
    const UsageRecord earlier = usage(2, "2025-03-01T08:00:00.000Z");
    db->recordUsage(earlier);
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return values.size() == 3; }));
    EXPECT_EQ(values[2], (QList<UsageRecord>{earlier, first}));
    EXPECT_TRUE(onContextThread);

    observation.reset();
    db->recordUsage(usage(3, "2025-03-03T08:00:00.000Z"));
    QCoreApplication::processEvents();
    EXPECT_EQ(values.size(), 3);
}

TEST_F(Usage, AnUnreadableRecordEndsTheObservationWithTheError) {
    QObject context;
    int deliveries = 0;
    std::exception_ptr failure;
    auto observation =
        db->observeUsage([&](const QList<UsageRecord>&) { ++deliveries; }, sql::Scheduler::on(&context),
                         [&](std::exception_ptr e) { failure = e; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return deliveries == 1; }));
    exec(QStringLiteral("INSERT INTO usageRecord (id, date, provider, kind, quantity, costUSD) "
                        "VALUES (#1, '2025-01-01', 'x', 'fax', 1, 2)"));
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return failure != nullptr; }));
    EXPECT_THROW(std::rethrow_exception(failure), sql::DatabaseError);

    exec(QStringLiteral("DELETE FROM usageRecord"));
    QCoreApplication::processEvents();
    EXPECT_EQ(deliveries, 1);
    EXPECT_TRUE(observation->isCancelled());
}

// A cost no record can have is not stored, alone or in a list; the others of the list are.
TEST_F(Usage, ImpossibleCostsAreNotStored) {
    const double impossible[] = {-1e308,
                                 1e308,
                                 -0.01,
                                 UsageRecord::maxCostUSD * 2,
                                 std::numeric_limits<double>::quiet_NaN(),
                                 std::numeric_limits<double>::infinity()};
    int n = 10;
    for (double cost : impossible)
        db->recordUsage(usage(n++, "2025-03-01T08:00:00.000Z", Kind::summary, cost));
    EXPECT_FALSE(db->hasUsageRecords());
    const UsageRecord possible = usage(1, "2025-03-02T08:00:00.000Z", Kind::summary, UsageRecord::maxCostUSD);
    db->recordUsage(QList<UsageRecord>{usage(2, "2025-03-01T08:00:00.000Z", Kind::summary, -5), possible});
    EXPECT_EQ(db->usageRecords(), (QList<UsageRecord>{possible}));
}
