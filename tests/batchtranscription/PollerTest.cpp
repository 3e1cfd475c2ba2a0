/*
 * Checks how long the client waits for a job: how many queries and pauses an interval and a budget
 * allow, and how the wait ends on success, time-out and cancel. service() answers every request of
 * a run and counts the status queries, while run() drives one transcription to its outcome in the
 * event loop. countingSleep() takes the place of real pauses, so that half an hour passes at once.
 * The cancel test uses a manual clock instead, because it has to catch a pause while it is
 * pending.
 */
#include "BatchTranscription/SonioxBatch.h"
#include "PrivateRuntime.h"
#include "ScriptedHTTP.h"
#include "TestSupport.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;
using namespace std::chrono_literals;

// The waiting rule of a cloud job, seen through the client against a scripted service whose job
// answers `status` to every query.
class PollerTest : public ::testing::Test {
protected:
    // The content does not matter here: the scripted service looks only at the method and path of
    // a request.
    void SetUp() override { testsupport::writeFile(audio.file("meeting.wav"), "RIFF....WAVE"); }

    std::shared_ptr<batchtest::ScriptedHTTP> service(std::function<QByteArray(int query)> status) {
        return std::make_shared<batchtest::ScriptedHTTP>(
            [this, status](const batchtest::ScriptedHTTP::Sent& sent) {
                const QString path = sent.request.url.path();
                // Deletions are answered first, otherwise those of the clean-up would fall through
                // to the last line and count as queries.
                if (sent.request.method == "DELETE") return batchtest::json(204, "");
                if (path.endsWith("/files")) return batchtest::json(201, R"({"id": "file-1"})");
                if (path.endsWith("/transcriptions"))
                    return batchtest::json(201, R"({"id": "tr-1", "status": "queued"})");
                if (path.endsWith("/transcript")) return batchtest::json(200, R"({"tokens": []})");
                // What is left is the query for the job. The counter goes up before the call, so
                // `status` sees 1 on the first query.
                return batchtest::json(200, status(++queries));
            });
    }

    static QByteArray job(const char* status) {
        return QJsonDocument(QJsonObject{{"id", "tr-1"}, {"status", status}}).toJson();
    }

    // Runs one transcription to its end and returns its outcome.
    BatchOutcome run(SonioxBatch client, std::function<void(BatchRun&)> during = {}) {
        std::optional<BatchOutcome> outcome;
        const auto handle = client.transcribe(audio.file("meeting.wav"), {}, {},
                                              [&](BatchOutcome result) { outcome = std::move(result); });
        // Called before the event loop has run. A test that wants the run to get further first has
        // to process events itself.
        if (during) during(*handle);
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }, 30000));
        // Without an outcome the check above has already failed; the cancel only gives the caller
        // something to read.
        return outcome.value_or(BatchFailure(Cancelled{}));
    }

    // Counts the pauses and returns at once.
    Poller::Sleep countingSleep() {
        return [this](std::chrono::milliseconds duration, QObject* context, std::function<void()> wake) {
            ++pauses;
            pausedFor += duration;
            return support::Clock::system().schedule(0ms, context, std::move(wake));
        };
    }

    batchtest::PrivateRuntime runtime;
    testsupport::TempDir audio;
    int queries = 0;
    int pauses = 0;
    std::chrono::milliseconds pausedFor{0};
};

// 1800 s hold 600 intervals of 3 s, and the query at the very start makes it 601. Every query is
// followed by its pause, the last one too, which is why 601 · 3 = 1803 s are asked for, more than
// the budget.
TEST_F(PollerTest, AJobThatNeverEndsTimesOutAfter601Queries) {
    auto http = service([](int) { return job("processing"); });
    const auto outcome = run(SonioxBatch("key", http, Poller(3s, 1800s, countingSleep())));
    ASSERT_FALSE(outcome.ok());
    EXPECT_EQ(*outcome.problem().get<BatchError>(), BatchError::timedOut(BatchProvider::soniox));
    EXPECT_EQ(queries, 601);
    EXPECT_EQ(pauses, 601);
    EXPECT_EQ(pausedFor, 1803s);
    // Job and file are deleted, the job first.
    ASSERT_GE(http->lines().size(), 2);
    EXPECT_EQ(http->lines().mid(http->lines().size() - 2),
              (QStringList{"DELETE /v1/transcriptions/tr-1", "DELETE /v1/files/file-1"}));
}

TEST_F(PollerTest, BudgetShorterThanOneIntervalAllowsOneQuery) {
    // Neither budget holds a whole interval of 3 s, which leaves only the query at the start.
    for (const auto timeout : {2999ms, 0ms}) {
        // The counter belongs to the fixture and would otherwise add up over both budgets.
        queries = 0;
        auto http = service([](int) { return job("queued"); });
        const auto outcome = run(SonioxBatch("key", http, Poller(3s, timeout, countingSleep())));
        EXPECT_EQ(*outcome.problem().get<BatchError>(), BatchError::timedOut(BatchProvider::soniox));
        EXPECT_EQ(queries, 1) << timeout.count();
    }
}

TEST_F(PollerTest, ANegativeBudgetFailsBeforeTheFirstQueryAndStillCleansUp) {
    // The job would be done on the first query, so a time-out shows that none was made.
    auto http = service([](int) { return job("completed"); });
    const auto outcome = run(SonioxBatch("key", http, Poller(3s, -1ms, countingSleep())));
    EXPECT_EQ(*outcome.problem().get<BatchError>(), BatchError::timedOut(BatchProvider::soniox));
    EXPECT_EQ(queries, 0);
    // The budget is looked at only after the upload and the job's creation, so there are two
    // things to delete.
    EXPECT_EQ(http->lines(), (QStringList{"POST /v1/files", "POST /v1/transcriptions",
                                          "DELETE /v1/transcriptions/tr-1", "DELETE /v1/files/file-1"}));
}

TEST_F(PollerTest, AJobDoneAtOnceCausesNoPause) {
    auto http = service([](int) { return job("completed"); });
    const auto outcome = run(SonioxBatch("key", http, Poller(3s, 1800s, countingSleep())));
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(pauses, 0);
}

// With an interval of 0 the 39 pauses add up to 0 ms, which does not exceed a budget of 0. Such a
// wait ends only through the job's status.
TEST_F(PollerTest, StatusNamesCompareExactlyAndAZeroIntervalNeverUsesTheBudget) {
    // "Completed" is not "completed": the wait goes on until the real word comes.
    auto http = service([](int query) { return job(query < 40 ? "Completed" : "completed"); });
    const auto outcome = run(SonioxBatch("key", http, Poller(0ms, 0ms, countingSleep())));
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    EXPECT_EQ(queries, 40);
}

TEST_F(PollerTest, CancellingDuringAPauseEndsWithTheCancelNotATimeOut) {
    support::ManualClock clock;
    auto http = service([](int) { return job("processing"); });
    const auto outcome =
        run(SonioxBatch("key", http, Poller(3s, 1800s, Poller::on(clock)), clock), [&](BatchRun& r) {
            // One pending entry means that the first query is answered and the poller is in its
            // pause. Moving the clock on by 3 s brings the second query and the next pause.
            ASSERT_TRUE(testsupport::processEventsUntil([&] { return clock.pendingCount() == 1; }));
            clock.advance(3s);
            ASSERT_TRUE(
                testsupport::processEventsUntil([&] { return queries == 2 && clock.pendingCount() == 1; }));
            r.cancel();
            // Cancelling again must change nothing.
            r.cancel();
        });
    ASSERT_FALSE(outcome.ok());
    EXPECT_TRUE(outcome.problem().isCancelled());
    // The pause is taken off the clock, so nothing wakes up after the cancel.
    EXPECT_EQ(clock.pendingCount(), 0);
    // The clean-up still runs.
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return http->lines().size() == 6; }));
    // The first four lines are the upload, the job's creation and two queries. The deletions
    // follow the outcome, hence the wait above.
    EXPECT_EQ(http->lines().mid(4),
              (QStringList{"DELETE /v1/transcriptions/tr-1", "DELETE /v1/files/file-1"}));
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

} // namespace
