/*
 * Checks how past meetings get estimated usage records. The first part feeds single facts to the
 * estimate and compares kind, provider, quantity and cost with a table. The second part works on
 * an in-memory library with finished meetings and covers repeated runs, a meeting that already has
 * a real record, and a fill that is stopped.
 */
#include "App/Sources/Startup/UsageBackfill.h"

#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

namespace {

using Kind = storage::UsageRecord::Kind;

// Each call gives a new meeting id and leaves the providers and summary counts at their defaults,
// so a case sets only what it is about.
storage::UsageFacts fact(double seconds) {
    storage::UsageFacts f;
    f.meetingId = QUuid::createUuid();
    f.startedAt = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
    f.seconds = seconds;
    return f;
}

struct Expected {
    Kind kind;
    QString provider;
    double quantity;
    double cost;
};

struct Case {
    const char* name;
    storage::UsageFacts fact;
    QList<Expected> records;
};

// The examples of the cost rules, each one meeting.
std::vector<Case> cases() {
    std::vector<Case> all;
    // The same f is changed and copied into case after case; a new call of fact() clears what the
    // earlier cases had set.
    auto f = fact(1800);
    f.liveProvider = "soniox";
    // Live time counts double: 1800 s of meeting give a quantity of 3600.
    all.push_back({"30 min live soniox", f, {{Kind::live, "soniox", 3600, 0.12}}});
    f.liveProvider = "deepgram";
    all.push_back({"30 min live deepgram", f, {{Kind::live, "deepgram", 3600, 0.552}}});
    f.liveProvider = "apple";
    all.push_back({"on-device live costs nothing", f, {}});
    f = fact(3600);
    f.batchProviders = {{"mic", "assemblyai"}, {"system", "assemblyai"}};
    // Batch time adds up per provider: two tracks of 3600 s with one provider make a single record
    // of 7200, while two providers below get 3600 each.
    all.push_back({"two tracks assemblyai", f, {{Kind::batch, "assemblyai", 7200, 0.46}}});
    f.batchProviders = {{"mic", "soniox"}, {"system", "deepgram"}};
    all.push_back(
        {"one track each", f, {{Kind::batch, "deepgram", 3600, 0.312}, {Kind::batch, "soniox", 3600, 0.1}}});
    f.batchProviders = {{"mic", "local"}, {"system", "whisper"}};
    // The local track still gets a record, at cost 0; the track with the unknown provider gets
    // none.
    all.push_back({"local is free, unknown has no rate", f, {{Kind::batch, "local", 3600, 0}}});
    f = fact(600);
    f.summaryCount = 2;
    f.summaryCharacters = 4000;
    f.transcriptCharacters = 40000;
    // Both summaries go into one record.
    all.push_back({"summary twice", f, {{Kind::summary, "openRouter", 26000, 0.0034}}});
    return all;
}

TEST(UsageBackfillTest, EstimatesFollowTheRates) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        QList<storage::UsageRecord> records = app::UsageBackfill::estimates({c.fact});
        // The table lists its records by provider name, deepgram before soniox, so the result is
        // sorted the same way before the two are compared by index.
        std::sort(records.begin(), records.end(),
                  [](const auto& a, const auto& b) { return a.provider < b.provider; });
        // Must stop the test on a mismatch, since the loop below indexes both lists by the same i.
        ASSERT_EQ(records.size(), c.records.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            EXPECT_EQ(records[i].kind, c.records[i].kind);
            EXPECT_EQ(records[i].provider, c.records[i].provider);
            EXPECT_NEAR(records[i].quantity, c.records[i].quantity, 1e-9);
            EXPECT_NEAR(records[i].costUSD, c.records[i].cost, 1e-9);
            EXPECT_TRUE(records[i].estimated);
            EXPECT_EQ(records[i].meetingId, c.fact.meetingId);
            // An estimate is dated at the meeting's end: a start at 9:00 and 1800 s give 9:30.
            EXPECT_EQ(records[i].date, c.fact.startedAt.addSecs(qint64(c.fact.seconds)));
        }
    }
}

class UsageBackfillLibraryTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    // The settings live in the temporary folder, so the flag set by a run starts out unset in each
    // test.
    QSettings defaults{dir.file("veskara.conf"), QSettings::IniFormat};

    QUuid finishedMeeting(const QString& liveProvider) {
        storage::Meeting meeting;
        meeting.id = QUuid::createUuid();
        meeting.title = "Planung";
        meeting.startedAt = QDateTime(QDate(2024, 5, 2), QTime(9, 0), Qt::UTC);
        meeting.liveProvider = liveProvider;
        database->startMeeting(meeting, {}, true);
        // Ends 1800 s after the start, so with soniox as live provider the meeting yields one
        // estimate, as in the first case of the table.
        database->endMeeting(meeting.id, meeting.startedAt.addSecs(1800), storage::Meeting::Status::finished,
                             {});
        return meeting.id;
    }
};

TEST_F(UsageBackfillLibraryTest, RunsOnceAndNeverBooksTwice) {
    const QUuid old = finishedMeeting("soniox");
    app::UsageBackfill::runOnce(*database, defaults);
    ASSERT_EQ(database->usageRecords().size(), 1);
    EXPECT_TRUE(defaults.value("usageBackfilled").toBool());

    // A meeting recorded since books its own cost; then the settings are reset.
    const QUuid recent = finishedMeeting("soniox");
    storage::UsageRecord real;
    real.id = QUuid::createUuid();
    real.date = QDateTime::currentDateTimeUtc();
    real.provider = "soniox";
    real.kind = Kind::live;
    real.quantity = 3600;
    real.costUSD = 0.12;
    real.meetingId = recent;
    database->recordUsage(real);
    // With the flag gone the second run really goes through the library again, and only the
    // records already there can keep it from booking twice.
    defaults.remove("usageBackfilled");

    app::UsageBackfill::runOnce(*database, defaults);
    // Neither the earlier estimate nor the real record is booked again.
    const auto records = database->usageRecords();
    // One estimate for the old meeting and the real record of the recent one.
    EXPECT_EQ(records.size(), 2);
    int forOld = 0;
    for (const auto& record : records)
        forOld += record.meetingId == old;
    // The total alone could hide two records for the old meeting and none for the recent one.
    EXPECT_EQ(forOld, 1);
}

// A fill stopped by a quit books nothing and says so, so that the flag stays unset and the next
// start books the estimates.
TEST_F(UsageBackfillLibraryTest, AStoppedFillBooksNothingAndIsLeftForTheNextStart) {
    finishedMeeting("soniox");
    // The callback asks for a stop from its first call on.
    EXPECT_FALSE(app::UsageBackfill::fill(*database, [] { return true; }));
    EXPECT_TRUE(database->usageRecords().isEmpty());
    // The same library again, now without a stop: the broken-off fill has left nothing behind that
    // blocks this one.
    EXPECT_TRUE(app::UsageBackfill::fill(*database, [] { return false; }));
    EXPECT_EQ(database->usageRecords().size(), 1);
}

} // namespace
