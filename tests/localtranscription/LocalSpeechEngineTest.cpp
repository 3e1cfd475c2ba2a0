#include "LocalTranscription/LocalSpeechEngine.h"

#include "Scripted.h"

#include <cmath>

using namespace localtranscription;
using namespace scripted;
using Engine = LocalSpeechEngine;

namespace {

class EngineTest : public ::testing::Test {
protected:
    ModelsFolder models;
    Script script;
    std::shared_ptr<Engine> engine = std::make_shared<Engine>(std::make_shared<Toolkit>(script));

    std::pair<int, bool> loaded() { return engine->loaded().result(); }
    template <typename F> void expectNotInstalled(F&& call, LocalSpeechModel model) {
        try {
            call();
            ADD_FAILURE() << "no error";
        } catch (const LocalSpeechError& error) {
            EXPECT_EQ(error, LocalSpeechError::notInstalled(model));
        }
    }
};

Engine::Window window(const char* cluster, double start, double end, std::vector<float> embedding) {
    return {QLatin1String(cluster), start, end, std::move(embedding)};
}

} // namespace

TEST_F(EngineTest, PrepareLoadsWhatIsInstalled) {
    engine->prepare().waitForFinished();
    EXPECT_EQ(loaded(), std::make_pair(0, false));
    EXPECT_EQ(script.counters.streamingMade, 0);

    models.install(LocalSpeechModel::final);
    engine->prepare().waitForFinished();
    EXPECT_EQ(loaded(), std::make_pair(0, true));
    EXPECT_EQ(script.counters.streamingMade, 0);

    models.install(LocalSpeechModel::live);
    engine->prepare().waitForFinished();
    engine->prepare().waitForFinished(); // the idle recogniser is reset, not built again
    EXPECT_EQ(loaded(), std::make_pair(1, true));
    EXPECT_EQ(script.counters.streamingMade, 1);
    EXPECT_EQ(script.counters.batchLoads, 1);
    EXPECT_EQ(script.counters.resets, 1);

    engine->unload().waitForFinished();
    EXPECT_EQ(loaded(), std::make_pair(0, false));
    EXPECT_EQ(script.counters.cleanups, 1);
}

TEST_F(EngineTest, PoolHoldsOneIdleRecogniser) {
    expectNotInstalled([&] { engine->checkoutLive().result(); }, LocalSpeechModel::live);
    models.install(LocalSpeechModel::live);
    Engine::Recognizer first = engine->checkoutLive().result();
    Engine::Recognizer second = engine->checkoutLive().result();
    EXPECT_NE(first, second);
    engine->checkinLive(first);
    engine->checkinLive(second);
    EXPECT_EQ(loaded().first, 1);
    // An idle recogniser is lent even after the model's files are gone.
    LocalModelFiles::remove(LocalSpeechModel::live);
    EXPECT_EQ(engine->checkoutLive().result(), first);
    EXPECT_EQ(script.counters.cleanups, 0); // the dropped one was not cleaned up
}

TEST_F(EngineTest, AFailedResetDropsTheRecogniser) {
    models.install(LocalSpeechModel::live);
    engine->checkinLive(engine->checkoutLive().result());
    script.failReset = true;
    EXPECT_THROW(engine->checkoutLive().result(), SpeechToolkitError);
    EXPECT_EQ(loaded().first, 0);
    script.failReset = false;
    engine->checkoutLive().result();
    EXPECT_EQ(script.counters.streamingMade, 2);
}

TEST_F(EngineTest, TranscribeFinalAnswersNothingWithoutModelOrSamples) {
    EXPECT_EQ(engine->transcribeFinal({1, 2}).result(), std::nullopt);
    models.install(LocalSpeechModel::final);
    EXPECT_EQ(engine->transcribeFinal({}).result(), std::nullopt);
    EXPECT_EQ(script.counters.batchLoads, 0);
    script.batchResult.text = QStringLiteral(" \n\t ");
    EXPECT_EQ(engine->transcribeFinal({-32768, 0, 16384}).result(), QString());
    EXPECT_EQ(script.batchSamples, (std::vector<float>{-1.0f, 0.0f, 0.5f}));
    script.batchResult.text = QStringLiteral("  Guten Morgen.\n");
    EXPECT_EQ(engine->transcribeFinal({1}).result(), QStringLiteral("Guten Morgen."));
    EXPECT_EQ(script.counters.batchLoads, 1);
}

TEST_F(EngineTest, TranscribeWordsGroupsTheTokens) {
    expectNotInstalled([&] { engine->transcribeWords(QStringLiteral("/x.wav")).result(); },
                       LocalSpeechModel::final);
    models.install(LocalSpeechModel::final);
    script.batchResult.tokens = {word(QStringLiteral("Gu"), 0.2, 0.3),
                                 {QStringLiteral("ten"), 1, 0.3, 0.5, 1},
                                 word(QStringLiteral("Tag."), 0.6, 0.9)};
    EXPECT_EQ(
        engine->transcribeWords(QStringLiteral("/x.wav")).result(),
        (std::vector<WordTiming>{{QStringLiteral("Guten"), 0.2, 0.5}, {QStringLiteral("Tag."), 0.6, 0.9}}));
    script.batchResult.tokens.clear();
    EXPECT_TRUE(engine->transcribeWords(QStringLiteral("/x.wav")).result().empty());
}

TEST_F(EngineTest, DiarizeTakesTheExactCountOverTheMinimum) {
    script.diarization.segments = {{QStringLiteral("0"), 0.5f, 1.25f}};
    EXPECT_EQ(engine->diarize(QStringLiteral("/x.wav"), 3, 2).result(),
              (std::vector<Engine::Turn>{{QStringLiteral("0"), 0.5, 1.25}}));
    engine->diarize(QStringLiteral("/x.wav"), std::nullopt, 2).waitForFinished();
    engine->diarize(QStringLiteral("/x.wav"), std::nullopt, std::nullopt).waitForFinished();
    ASSERT_EQ(script.diarizeCalls.size(), 3u);
    EXPECT_EQ(script.diarizeCalls[0].exactSpeakers, 3);
    EXPECT_EQ(script.diarizeCalls[0].minSpeakers, std::nullopt);
    EXPECT_EQ(script.diarizeCalls[1].minSpeakers, 2);
    EXPECT_EQ(script.diarizeCalls[2].exactSpeakers, std::nullopt);
    EXPECT_EQ(script.diarizeCalls[2].minSpeakers, std::nullopt);
    EXPECT_TRUE(script.diarizeCalls[0].zeroVoteReembedding);
    EXPECT_FALSE(script.diarizeCalls[0].chunkEmbeddings);
}

TEST_F(EngineTest, VoicePrintsFromTheDiarizersChunks) {
    script.diarization.segments = {{QStringLiteral("S"), 0.0f, 10.0f}};
    script.diarization.chunks = {{QStringLiteral("S"), 0, 0, 0.0, 10.0, {3.0f, 4.0f}}};
    const Engine::Prints prints =
        engine->voicePrints(QStringLiteral("/x.wav"), {{QStringLiteral("Anna"), 0.0, 10.0}}, 8.0).result();
    EXPECT_EQ(prints, (Engine::Prints{{QStringLiteral("Anna"), {0.6f, 0.8f}}}));
    ASSERT_EQ(script.diarizeCalls.size(), 1u);
    EXPECT_FALSE(script.diarizeCalls[0].zeroVoteReembedding);
    EXPECT_TRUE(script.diarizeCalls[0].chunkEmbeddings);
    EXPECT_EQ(script.diarizeCalls[0].exactSpeakers, std::nullopt);
}

TEST(LocalSpeechEnginePrints, Table) {
    using Turn = Engine::Turn;
    struct Case {
        const char* name;
        std::vector<Engine::Window> windows;
        std::vector<Engine::Segment> segments;
        std::vector<Turn> turns;
        double minimum;
        Engine::Prints expected;
    } cases[] = {
        {"worked example: 5 s is below 8 s",
         {window("S", 0, 10, {1, 0})},
         {{QStringLiteral("S"), 2, 6}, {QStringLiteral("S"), 8, 12}},
         {{QStringLiteral("A"), 0, 9}, {QStringLiteral("B"), 9, 10}},
         8.0,
         {}},
        {"worked example reaches 5 s",
         {window("S", 0, 10, {2, 0})},
         {{QStringLiteral("S"), 2, 6}, {QStringLiteral("S"), 8, 12}},
         {{QStringLiteral("A"), 0, 9}, {QStringLiteral("B"), 9, 10}},
         5.0,
         {{QStringLiteral("A"), {1, 0}}}},
        {"exactly 70 % counts",
         {window("S", 0, 10, {0, 5})},
         {{QStringLiteral("S"), 0, 10}},
         {{QStringLiteral("A"), 0, 7}, {QStringLiteral("B"), 7, 10}},
         7.0,
         {{QStringLiteral("A"), {0, 1}}}},
        {"below 70 % is skipped",
         {window("S", 0, 10, {0, 5})},
         {{QStringLiteral("S"), 0, 10}},
         {{QStringLiteral("A"), 0, 6.9}, {QStringLiteral("B"), 6.9, 10}},
         0.0,
         {}},
        {"all zeros stay unnormalised",
         {window("S", 0, 10, {0, 0, 0})},
         {{QStringLiteral("S"), 0, 10}},
         {{QStringLiteral("A"), 0, 10}},
         10.0,
         {{QStringLiteral("A"), {0, 0, 0}}}},
        {"a window without a segment of its own cluster is skipped",
         {window("S", 0, 10, {1, 1})},
         {{QStringLiteral("T"), 0, 10}},
         {{QStringLiteral("A"), 0, 10}},
         0.0,
         {}},
        {"turns outside the spans add nothing; empty embeddings are skipped",
         {window("S", 0, 10, {1, 0}), window("S", 10, 20, {}), window("S", 20, 30, {0, 1})},
         {{QStringLiteral("S"), 0, 4}, {QStringLiteral("S"), 10, 30}},
         {{QStringLiteral("A"), 0, 4}, {QStringLiteral("B"), 5, 9}},
         0.0,
         {{QStringLiteral("A"), {1, 0}}}},
        {"another length than the sum is skipped without seconds",
         {window("S", 0, 10, {1, 0}), window("S", 10, 20, {1, 0, 0})},
         {{QStringLiteral("S"), 0, 20}},
         {{QStringLiteral("A"), 0, 20}},
         10.0,
         {{QStringLiteral("A"), {1, 0}}}},
        {"weighted by seconds",
         {window("S", 0, 10, {1, 0}), window("T", 10, 20, {0, 1})},
         {{QStringLiteral("S"), 0, 10}, {QStringLiteral("T"), 10, 13}},
         {{QStringLiteral("A"), 0, 20}},
         13.0,
         {{QStringLiteral("A"), {10.0f / std::sqrt(109.0f), 3.0f / std::sqrt(109.0f)}}}},
    };
    for (const Case& c : cases) {
        const Engine::Prints got = Engine::prints(c.windows, c.segments, c.turns, c.minimum);
        ASSERT_EQ(got.size(), c.expected.size()) << c.name;
        for (const auto& [speaker, values] : c.expected) {
            ASSERT_TRUE(got.count(speaker)) << c.name;
            ASSERT_EQ(got.at(speaker).size(), values.size()) << c.name;
            for (std::size_t i = 0; i < values.size(); ++i)
                EXPECT_NEAR(got.at(speaker)[i], values[i], 1e-6) << c.name;
        }
    }
}

// Deleting a model waits until the engine has let go: a load under way ends before the folder goes.
TEST_F(EngineTest, RemovalWaitsForALoadUnderWay) {
    models.install(LocalSpeechModel::live);
    Gate gate;
    script.loadGate = &gate;
    QFuture<Engine::Recognizer> lent = engine->checkoutLive();
    gate.waitReached();
    QFuture<void> removed = engine->removeModel(LocalSpeechModel::live);
    EXPECT_FALSE(removed.isFinished());
    EXPECT_TRUE(
        QFileInfo::exists(models.path(LocalModelFiles::liveFolderName() + QStringLiteral("/encoder.int8.onnx"))));
    gate.open();
    EXPECT_NE(lent.result(), nullptr);
    removed.waitForFinished();
    EXPECT_FALSE(QFileInfo::exists(models.path(LocalModelFiles::liveFolderName())));
    EXPECT_FALSE(LocalModelFiles::isInstalled(LocalSpeechModel::live));
}
