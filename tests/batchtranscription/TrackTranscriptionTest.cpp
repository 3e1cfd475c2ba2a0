/*
 * Runs transcribeTrack against a fake transcriber and checks what reaches that transcriber, what
 * outcome comes back and whether the temporary WAV is gone afterwards. The fixture writes a short
 * CAF track, the export turns it into a WAV, and the fake reads that WAV during its call and then
 * ends as told. Outcomes arrive through the event loop, so each test pumps events until its
 * callback has stored one. The PrivateRuntime member gives the tests a temporary folder whose
 * contents they can list.
 */
#include "BatchTranscription/TrackTranscription.h"

#include "AudioCapture/CAFWriter.h"
#include "PrivateRuntime.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

using namespace batchtranscription;

// A transcriber that looks at the WAV it is given and then ends as the test says: with a result,
// a failure, or not at all until it is cancelled.
class LookingTranscriber : public BatchTranscriber {
public:
    enum class Ending { result, failure, never };
    // The ending is fixed for the life of the object, so a test that wants another one makes a new
    // transcriber.
    explicit LookingTranscriber(Ending ending) : ending_(ending) {}

    BatchProvider provider() const override { return BatchProvider::local; }

    std::shared_ptr<BatchRun> transcribe(const QString& file, const BatchOptions&, BatchProgress,
                                         BatchDone done) override {
        // A non-empty seenFile is the sign that the export is over and the transcriber was called;
        // the tests wait on it or check that it stayed empty.
        seenFile = file;
        QFile wav(file);
        // The bytes are read here, during the call, because the WAV is expected to be gone by the
        // time a test looks at the outcome.
        seenBytes = wav.open(QIODevice::ReadOnly) ? wav.readAll() : QByteArray();
        auto run = std::make_shared<Run>(std::move(done));
        // With Ending::never neither branch runs, and the outcome then comes only from cancel().
        if (ending_ == Ending::result) run->finish(answer);
        if (ending_ == Ending::failure)
            run->finish(BatchFailure(BatchError::providerFailed(provider(), "nein")));
        return run;
    }

    QString seenFile;
    QByteArray seenBytes;
    BatchResult answer; // what a result ending gives

private:
    struct Run : BatchRun {
        explicit Run(BatchDone done) : done(std::move(done)) {}
        void finish(BatchOutcome outcome) {
            // Taking the callback out with std::exchange makes the run report at most once: a
            // cancel() after a result finds done null, and the lambda it posts does nothing.
            // Posting also means that the caller has its handle back before the callback runs.
            zenthaccess::post([done = std::exchange(done, nullptr), outcome] {
                if (done) done(outcome);
            });
        }
        void cancel() override { finish(BatchFailure(Cancelled{})); }
        BatchDone done;
    };
    Ending ending_;
};

class TrackTranscriptionTest : public ::testing::Test {
protected:
    // 3200 samples at 16 kHz are 200 ms of audio, or 6400 bytes at two bytes each. The size check
    // and the clamping test below both rest on this length.
    void SetUp() override {
        audiocapture::CAFWriter writer(dir.file("mic.caf"));
        const std::vector<std::int16_t> samples(3200, 1234);
        writer.append(samples);
        writer.finish();
    }

    // Carries one transcription through to its outcome. Each call makes a fresh transcriber, so
    // seenFile starts empty and a table of cases can call this in a loop; the transcriber stays in
    // the fixture for checks after the return.
    BatchOutcome run(LookingTranscriber::Ending ending, bool cancel = false, BatchResult answer = {}) {
        transcriber = std::make_shared<LookingTranscriber>(ending);
        transcriber->answer = std::move(answer);
        std::optional<BatchOutcome> outcome;
        const auto handle = transcribeTrack(transcriber, dir.file("mic.caf"), {}, {},
                                            [&](BatchOutcome result) { outcome = std::move(result); });
        if (cancel) {
            // The cancel has to wait until the transcriber holds the file. Sent earlier, it would
            // hit the export instead, which is the case of a separate test.
            EXPECT_TRUE(testsupport::processEventsUntil([&] { return !transcriber->seenFile.isEmpty(); }));
            EXPECT_TRUE(QFile::exists(transcriber->seenFile)) << "the WAV is there while the run lasts";
            handle->cancel();
        }
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
        // The fallback only keeps the return valid when the wait above ran out; the failed
        // expectation has been recorded by then.
        return outcome.value_or(BatchFailure(Cancelled{}));
    }

    batchtest::PrivateRuntime runtime;
    testsupport::TempDir dir;
    std::shared_ptr<LookingTranscriber> transcriber;
};

// Sends the three endings through the same checks. Only the result ending may give an ok outcome,
// and the cancelled one must be told apart from a plain failure.
TEST_F(TrackTranscriptionTest, TheTemporaryWAVIsRemovedHoweverTheRunEnds) {
    const struct {
        LookingTranscriber::Ending ending;
        bool cancel;
        const char* name;
    } table[] = {{LookingTranscriber::Ending::result, false, "result"},
                 {LookingTranscriber::Ending::failure, false, "failure"},
                 {LookingTranscriber::Ending::never, true, "cancel"}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const auto outcome = run(row.ending, row.cancel);
        EXPECT_EQ(outcome.ok(), row.ending == LookingTranscriber::Ending::result);
        if (row.cancel) {
            EXPECT_TRUE(outcome.problem().isCancelled());
        }
        EXPECT_TRUE(transcriber->seenFile.startsWith(runtime.temporaryFolder() + "/veskara-"));
        // 44 bytes of WAV header and 3200 samples of two bytes each, so the transcriber was given
        // the whole track.
        EXPECT_EQ(transcriber->seenBytes.size(), 44 + 6400);
        EXPECT_FALSE(QFile::exists(transcriber->seenFile));
        EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
    }
}

TEST_F(TrackTranscriptionTest, CancelledDuringTheExportTheWAVNeverReachesTheTranscriberAndGoes) {
    transcriber = std::make_shared<LookingTranscriber>(LookingTranscriber::Ending::result);
    std::optional<BatchOutcome> outcome;
    const auto handle = transcribeTrack(transcriber, dir.file("mic.caf"), {}, {},
                                        [&](BatchOutcome result) { outcome = result; });
    // No events are processed between the start and this cancel, so the transcriber cannot have
    // been called through the event loop yet.
    handle->cancel();
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    EXPECT_TRUE(outcome->problem().isCancelled());
    // The export ends on its worker after the cancel; its WAV is dropped then.
    QThreadPool::globalInstance()->waitForDone();
    // Waiting for the pool ends the worker, but what it posted to this thread runs only when
    // events are processed. Without this pass a late call of the transcriber would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(transcriber->seenFile.isEmpty());
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

TEST_F(TrackTranscriptionTest, AnUnreadableTrackReportsItsFileError) {
    transcriber = std::make_shared<LookingTranscriber>(LookingTranscriber::Ending::result);
    std::optional<BatchOutcome> outcome;
    // The returned handle is dropped at once and the outcome is still awaited, so a caller need
    // not keep the handle for the run to finish.
    transcribeTrack(transcriber, dir.file("missing.caf"), {}, {},
                    [&](BatchOutcome result) { outcome = result; });
    ASSERT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
    ASSERT_FALSE(outcome->ok());
    // Asserted rather than expected, since the next line dereferences what get returns.
    ASSERT_TRUE(outcome->problem().get<AudioFileError>());
    EXPECT_EQ(outcome->problem().get<AudioFileError>()->error(), ENOENT);
    EXPECT_TRUE(transcriber->seenFile.isEmpty());
    EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
}

// The track is 200 ms long: what the service says of it is held to that. The texts name the spans
// that stay, each with where it ends up.
TEST_F(TrackTranscriptionTest, TheResultIsBoundedByTheFile) {
    constexpr qint64 absurd = 9'000'000'000'000'000;
    BatchResult answer;
    answer.audioDurationMs = absurd;
    // Seven utterances go in and five come out, in their old order. An end past the track is cut
    // to 200, a start below zero becomes 0, and an end before its start is raised to it, so 150 to
    // 50 turns into 150-150. A start may lie up to trackEndToleranceMs behind the end and is then
    // pulled back to 200; one millisecond more and the utterance is dropped.
    answer.utterances = {{"1", 100, absurd, "100-200", std::nullopt},
                         {"2", absurd, absurd, "weit dahinter", std::nullopt},
                         {"1", 150, 50, "150-150", std::nullopt},
                         {"2", -absurd, 80, "0-80", std::nullopt},
                         {"1", 200 + trackEndToleranceMs, 900, "200-200", std::nullopt},
                         {"2", 201 + trackEndToleranceMs, 900, "knapp dahinter", std::nullopt},
                         {"1", 20, 80, "20-80", std::nullopt}};
    const auto outcome = run(LookingTranscriber::Ending::result, false, answer);
    ASSERT_TRUE(outcome.ok()) << outcome.problem().description().toStdString();
    const BatchResult& result = outcome.value();
    EXPECT_EQ(result.audioDurationMs, 200);
    QStringList spans;
    for (const BatchUtterance& utterance : result.utterances)
        spans.append(QStringLiteral("%1-%2").arg(utterance.startMs).arg(utterance.endMs));
    EXPECT_EQ(spans, QStringList({"100-200", "150-150", "0-80", "200-200", "20-80"}));
    // Each text names its own expected span, so this ties every span to its utterance, which the
    // list of spans alone does not.
    for (const BatchUtterance& utterance : result.utterances)
        EXPECT_EQ(QStringLiteral("%1-%2").arg(utterance.startMs).arg(utterance.endMs), utterance.text);
}

TEST_F(TrackTranscriptionTest, TooManySpeakersOrTooLongALabelIsRefused) {
    // Builds count utterances with a different speaker each. The number is padded on the left with
    // "s", so speakers(3, 2) gives s0, s1 and s2; a number already longer than labelLength would
    // stay uncut.
    const auto speakers = [](int count, qsizetype labelLength) {
        BatchResult answer;
        answer.audioDurationMs = 200;
        for (int i = 0; i < count; ++i)
            answer.utterances.append({QString::number(i).rightJustified(labelLength, QLatin1Char('s')), i,
                                      i + 1, "x", std::nullopt});
        return answer;
    };
    // Each limit is tried at its last accepted value and one past it, while the other quantity
    // stays small, so a refusal can be put down to one limit.
    const struct {
        const char* name;
        BatchResult answer;
        bool taken;
    } table[] = {{"as many speakers as a track may have", speakers(maxSpeakersPerTrack, 2), true},
                 {"one speaker more", speakers(maxSpeakersPerTrack + 1, 2), false},
                 {"the longest label", speakers(3, maxSpeakerLabel), true},
                 {"a longer label", speakers(3, maxSpeakerLabel + 1), false}};
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const auto outcome = run(LookingTranscriber::Ending::result, false, row.answer);
        // Has to stop the test on a mismatch, because problem() below is meant for an outcome that
        // failed.
        ASSERT_EQ(outcome.ok(), row.taken);
        if (!row.taken) {
            const auto* error = outcome.problem().get<BatchError>();
            ASSERT_TRUE(error);
            EXPECT_EQ(error->kind(), BatchError::Kind::unreadableResponse);
        }
        EXPECT_TRUE(runtime.temporaryFiles().isEmpty());
    }
}

} // namespace
