#include "LocalTranscription/LocalLiveTranscriber.h"

#include "Scripted.h"

using namespace localtranscription;
using namespace livetranscription;
using namespace scripted;

namespace {

// A readable form of the events: kinds, texts and times.
QStringList readable(const std::vector<LiveTranscriptionEvent>& events) {
    QStringList out;
    for (const LiveTranscriptionEvent& e : events) {
        if (const auto* f = std::get_if<FinalSegment>(&e))
            out << QStringLiteral("final %1 %2-%3")
                       .arg(f->segment.text)
                       .arg(f->segment.startMs)
                       .arg(f->segment.endMs);
        else if (const auto* v = std::get_if<VolatileSegment>(&e))
            out << (v->segment ? QStringLiteral("volatile %1 %2-%3")
                                     .arg(v->segment->text)
                                     .arg(v->segment->startMs)
                                     .arg(v->segment->endMs)
                               : QStringLiteral("volatile none"));
        else if (const auto* s = std::get_if<StatusChange>(&e))
            out << QStringLiteral("status %1 %2")
                       .arg(static_cast<int>(s->status.kind))
                       .arg(s->status.text)
                       .trimmed();
    }
    return out;
}

class LiveTest : public ::testing::Test {
protected:
    ModelsFolder models;
    Script script;
    std::shared_ptr<LocalSpeechEngine> engine =
        std::make_shared<LocalSpeechEngine>(std::make_shared<Toolkit>(script));
    std::vector<LiveTranscriptionEvent> events;

    QStringList run(bool segmenting, const std::vector<std::vector<std::int16_t>>& chunks) {
        LocalLiveTranscriber t(audiocapture::TrackKind::system, engine, segmenting);
        QObject::connect(&t, &LiveTranscriber::event, [&](const LiveTranscriptionEvent& e) {
            events.push_back(e);
            if (const auto* f = std::get_if<FinalSegment>(&e)) {
                EXPECT_EQ(f->segment.track, audiocapture::TrackKind::system);
            }
        });
        t.start();
        for (const auto& chunk : chunks)
            t.send(chunk);
        t.finish(std::chrono::seconds(30));
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return t.hasEnded(); }));
        return readable(events);
    }
};

const QString connected = QStringLiteral("status 3");
const QString finished = QStringLiteral("status 4");
std::vector<std::int16_t> samples(int n) {
    return std::vector<std::int16_t>(static_cast<std::size_t>(n), 100);
}

} // namespace

TEST_F(LiveTest, SegmentsAtAPauseAndReturnsTheRecogniser) {
    models.install(LocalSpeechModel::live);
    script.tokensPerProcess = {
        {word(QStringLiteral("Guten"), 0.2, 0.5), word(QStringLiteral("Morgen."), 0.6, 1.1)},
        {},
        {word(QStringLiteral("Bis"), 2.5, 2.7)}};
    script.tokensAtFinish = {word(QStringLiteral("bald"), 2.8, 3.0)};
    // 2.0 s, then 0.2 s more (pause reached), then a chunk that adds a word.
    EXPECT_EQ(run(true, {samples(32000), samples(3200), samples(1600)}),
              (QStringList{connected, QStringLiteral("volatile Guten Morgen. 200-1100"),
                           QStringLiteral("final Guten Morgen. 200-1100"), QStringLiteral("volatile none"),
                           QStringLiteral("volatile Bis 2500-2700"), QStringLiteral("volatile none"),
                           QStringLiteral("final Bis bald 2500-3000"), finished}));
    EXPECT_EQ(engine->loaded().result().first, 1);
    ASSERT_FALSE(script.appended.empty());
    EXPECT_FLOAT_EQ(script.appended[0][0], 100.0f / 32768.0f);
}

TEST_F(LiveTest, UnchangedTextAndEmptyChunksSendNothing) {
    models.install(LocalSpeechModel::live);
    script.tokensPerProcess = {{word(QStringLiteral("ja"), 0.1, 0.2)}, {}};
    EXPECT_EQ(run(true, {samples(1600), {}, samples(1600)}),
              (QStringList{connected, QStringLiteral("volatile ja 100-200"), QStringLiteral("volatile none"),
                           QStringLiteral("final ja 100-200"), finished}));
    EXPECT_EQ(script.appended.size(), 2u);
}

TEST_F(LiveTest, WithoutSegmentingOneFinalAtTheEnd) {
    models.install(LocalSpeechModel::live);
    script.transcripts = {QStringLiteral(" hallo "), QStringLiteral("hallo"), QStringLiteral("hallo welt")};
    script.finishText = QStringLiteral(" hallo welt \n");
    EXPECT_EQ(run(false, {samples(16000), samples(8000), samples(8000)}),
              (QStringList{connected, QStringLiteral("volatile hallo 0-1000"),
                           QStringLiteral("volatile hallo welt 0-2000"), QStringLiteral("volatile none"),
                           QStringLiteral("final hallo welt 0-2000"), finished}));
}

TEST_F(LiveTest, MissingModelFailsAndStillFinishes) {
    EXPECT_EQ(run(true, {samples(1600)}),
              (QStringList{QStringLiteral("status 2 Nemotron: Nemotron Unified ASR 0.6B is not installed"),
                           finished}));
}

TEST_F(LiveTest, AFailureWhileFeedingDropsTheRestButReturnsTheRecogniser) {
    models.install(LocalSpeechModel::live);
    script.tokensPerProcess = {{word(QStringLiteral("eins"), 0.1, 0.2)}};
    script.failAppendAt = 1;
    EXPECT_EQ(run(true, {samples(1600), samples(1600), samples(1600)}),
              (QStringList{connected, QStringLiteral("volatile eins 100-200"),
                           QStringLiteral("status 2 Nemotron: append failed"), finished}));
    EXPECT_EQ(script.appended.size(), 1u);
    EXPECT_EQ(engine->loaded().result().first, 1);
}

TEST_F(LiveTest, AFailedFinishSendsNoFinal) {
    models.install(LocalSpeechModel::live);
    script.tokensPerProcess = {{word(QStringLiteral("eins"), 0.1, 0.2)}};
    script.failFinish = true;
    EXPECT_EQ(run(true, {samples(1600)}),
              (QStringList{connected, QStringLiteral("volatile eins 100-200"),
                           QStringLiteral("status 2 Nemotron: finish failed"), finished}));
}
