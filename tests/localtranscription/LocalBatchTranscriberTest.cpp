#include "LocalTranscription/LocalBatchTranscriber.h"

#include "Scripted.h"
#include "Support/Clock.h"

using namespace localtranscription;
using namespace batchtranscription;
using namespace scripted;

namespace {

class BatchTest : public ::testing::Test {
protected:
    ModelsFolder models;
    Script script;
    std::shared_ptr<LocalSpeechEngine> engine =
        std::make_shared<LocalSpeechEngine>(std::make_shared<Toolkit>(script));
    support::ManualClock clock;
    LocalBatchTranscriber transcriber{engine, clock};
    QStringList progress;
    std::mutex progressMutex;

    std::optional<BatchOutcome> transcribe(const BatchOptions& options = {}) {
        std::optional<BatchOutcome> outcome;
        transcriber.transcribe(
            QStringLiteral("/meeting/mic.wav"), options,
            [&](const QString& line) {
                std::lock_guard lock(progressMutex);
                progress << line;
            },
            [&](BatchOutcome o) { outcome = std::move(o); });
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return outcome.has_value(); }));
        return outcome;
    }
};

const QString recognising = QStringLiteral("Text wird auf diesem Computer erkannt \u2026");
const QString separating = QStringLiteral("Sprecher werden auf diesem Computer getrennt \u2026");

} // namespace

TEST_F(BatchTest, MissingModelFailsBeforeAnyProgress) {
    const std::optional<BatchOutcome> outcome = transcribe();
    ASSERT_TRUE(outcome && !outcome->ok());
    const BatchError* error = outcome->problem().get<BatchError>();
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->message(), QStringLiteral("Parakeet Ultra 0.6B is not installed"));
    EXPECT_TRUE(progress.isEmpty());
}

TEST_F(BatchTest, WordsAndTurnsBecomeLabelledUtterances) {
    models.install(LocalSpeechModel::final);
    script.batchResult.tokens = {word(QStringLiteral("Hallo"), 0.0, 0.4),
                                 word(QStringLiteral("zusammen."), 0.5, 1.0),
                                 word(QStringLiteral("Danke."), 1.2, 1.6)};
    script.diarization.segments = {{QStringLiteral("7"), 0.0f, 1.1f}, {QStringLiteral("3"), 1.1f, 2.0f}};
    const std::optional<BatchOutcome> outcome =
        transcribe(BatchOptions{{}, {}, false, BatchOptions::SpeakerHint::atLeast(2)});
    ASSERT_TRUE(outcome && outcome->ok());
    const BatchResult& r = outcome->value();
    EXPECT_EQ(r.provider, BatchProvider::local);
    EXPECT_EQ(r.model, QStringLiteral("parakeet-ultra + pyannote/wespeaker"));
    EXPECT_EQ(r.utterances,
              (QList<BatchUtterance>{
                  {QStringLiteral("1"), 0, 1000, QStringLiteral("Hallo zusammen."), std::nullopt},
                  {QStringLiteral("2"), 1200, 1600, QStringLiteral("Danke."), std::nullopt}}));
    EXPECT_EQ(r.audioDurationMs, 1600);
    EXPECT_EQ(r.createdAt, clock.now());
    EXPECT_EQ(progress, (QStringList{recognising, separating}));
    ASSERT_EQ(script.diarizeCalls.size(), 1u);
    EXPECT_EQ(script.diarizeCalls[0].minSpeakers, 2);
    EXPECT_EQ(script.diarizeCalls[0].exactSpeakers, std::nullopt);
}

TEST_F(BatchTest, NothingRecognisedGivesNoUtterancesAfterBothSteps) {
    models.install(LocalSpeechModel::final);
    const std::optional<BatchOutcome> outcome =
        transcribe(BatchOptions{{}, {}, false, BatchOptions::SpeakerHint::exactly(3)});
    ASSERT_TRUE(outcome && outcome->ok());
    EXPECT_TRUE(outcome->value().utterances.isEmpty());
    EXPECT_EQ(outcome->value().audioDurationMs, 0);
    EXPECT_EQ(progress, (QStringList{recognising, separating}));
    EXPECT_EQ(script.diarizeCalls.at(0).exactSpeakers, 3);
}
