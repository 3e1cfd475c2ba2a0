// Recorded speech replayed through real engines: English from espeak-ng played by another client
// of a private PulseAudio server and recorded as the meeting track by the real recorder, read back
// by the track reader (checked against libsndfile through sox), replayed fast through the Soniox
// wire against the local service stand-in and through the PocketSphinx engine; the report read
// back by Python's json, the PocketSphinx hypothesis scored by ours and by the independent oracle.
#include "AudioCapture/RecordingSession.h"
#include "AudioCapture/RecordingStore.h"
#include "AudioTools.h"
#include "Comparison/ComparisonReport.h"
#include "Comparison/LiveReplay.h"
#include "Comparison/TrackReader.h"
#include "Comparison/TranscriptMetrics.h"
#include "LiveTranscription/BeastSocketFactory.h"
#include "SpeechFramework/AppleSpeechTranscriber.h"
#include "SpeechFramework/PocketSphinxPlatform.h"
#include "SpokenAudio.h"
#include "TestSupport.h"
#include "TranscriberFixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

using audiocapture::TrackKind;
using comparison::LiveReplay;
using comparison::LiveRun;
using livetranscription::TranscriptionProvider;
using namespace std::chrono_literals;

namespace {

const QStringList sentences{"please call me back tomorrow morning", "we need more time for the project",
                            "thank you very much for your help"};

// The speech, recorded once for all tests: played into the private server's output while the
// recorder records, its meeting track kept.
class ReplayEndToEnd : public ::testing::Test {
protected:
    // The fixtures are static pointers because one recording serves every test. recordedTrack
    // stays null when speech or one of the tools is missing, and is empty when the sound server
    // did not start; SetUp() skips the test in both cases.
    static void SetUpTestSuite() {
        folder = new testsupport::TempDir;
        audio = new speechtest::SpokenAudio(speechtest::SpokenAudio::make(folder->path(), sentences));
        if (audio->samples.empty() || !audiotest::missing({"pulseaudio", "pactl", "paplay", "sox"}).isEmpty()) return;
        recordedTrack = new QString(record());
    }
    static void TearDownTestSuite() {
        // Any of these may be null when the setup returned early, which delete allows.
        delete recordedTrack;
        delete audio;
        delete folder;
    }

    void SetUp() override {
        if (!recordedTrack || recordedTrack->isEmpty()) GTEST_SKIP() << "no recording (pulseaudio, paplay or sox missing)";
    }

    static QString record() {
        const QString raw = folder->file("speech.raw");
        testsupport::writeFile(raw, QByteArray(reinterpret_cast<const char*>(audio->samples.data()),
                                               qsizetype(audio->samples.size() * 2)));
        const QString wav = folder->file("speech.wav");
        // Raw samples carry no description of themselves, so rate, width, channels and byte order
        // are spelled out. The WAV header then tells paplay the same.
        testsupport::run("sox", {"-t", "raw", "-r", "16000", "-e", "signed", "-b", "16", "-c", "1", "-L", raw, wav});

        audiotest::PulseServer server;
        QString error;
        // The null sink gives the player an output without a sound card. It runs at 48000 Hz while
        // the speech is at 16000 Hz, so the sound is resampled on its way into the track.
        if (!server.start(QStringList{"module-null-sink sink_name=speakers rate=48000"} +
                              audiotest::realTimeMicrophone("micA", 1000),
                          &error)) {
            ADD_FAILURE() << error.toStdString();
            return {};
        }
        server.pactl({"set-default-source", "micA"});
        audiocapture::RecordingStore store(folder->file("Recordings"));
        std::int64_t heard = 0;
        audiocapture::RecordingSession::Callbacks callbacks;
        // Counts only what arrives on the system track, which is the one played into; the
        // microphone's blocks are ignored. The counter is captured by reference and declared
        // before the session, so it outlives it.
        callbacks.samples = [&](TrackKind kind, std::span<const std::int16_t> block) {
            if (kind == TrackKind::system) heard += std::int64_t(block.size());
        };
        audiocapture::RecordingSession session(store, callbacks, QUuid::createUuid(), std::nullopt,
                                               QDateTime::currentDateTimeUtc());
        session.start();
        QProcess player; // another application playing the call's sound
        player.start("paplay", {wav});
        EXPECT_TRUE(player.waitForStarted());
        // The wait runs the event loop, so the player's state and the recorder's work can move on
        // meanwhile. It gives up after 60 seconds.
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return player.state() == QProcess::NotRunning; }, 60'000));
        // The player can exit while its last sound is still on the way. Counting on from here, by
        // 8000 samples at 16 per millisecond, keeps the end of the speech from being cut off.
        const std::int64_t played = heard;
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return heard >= played + 8000; })); // half a second more
        const auto manifest = session.stop();
        return store.fileURL(manifest.id, TrackKind::system);
    }

    // Runs the replay to its end on this thread's event loop, running `meanwhile` as it goes.
    LiveRun replayed(const LiveReplay& replay, TranscriptionProvider provider, std::vector<LiveReplay::Track> tracks,
                     LiveReplay::MakeTranscriber make, const std::function<void()>& meanwhile = {}) {
        // Filled by the completion callback, which is also what ends the wait below. The callbacks
        // refer to locals of this function, so it must not return while the replay can still call
        // them.
        std::optional<LiveRun> result;
        double lastProgress = 0;
        auto handle = replay.run(provider, std::move(tracks), std::move(make),
                                 [&](double fraction) { lastProgress = fraction; },
                                 [&](LiveRun run) { result = std::move(run); });
        // Runs after the replay has started and before the wait for its end, so a test can act as
        // the service while audio is flowing.
        if (meanwhile) meanwhile();
        EXPECT_TRUE(testsupport::processEventsUntil([&] { return result.has_value(); }, 120'000));
        // Progress has to end at exactly 1.0, even for a run that ended in a failure.
        EXPECT_EQ(lastProgress, 1.0);
        // EXPECT does not stop the function, so after a timeout there may be no result. An empty
        // run is returned then and the test's own checks fail.
        return result.value_or(LiveRun{});
    }

    static inline testsupport::TempDir* folder = nullptr;
    static inline speechtest::SpokenAudio* audio = nullptr;
    static inline QString* recordedTrack = nullptr;
};

} // namespace

TEST_F(ReplayEndToEnd, TrackReaderGivesWhatLibsndfileReads) {
    const auto ours = comparison::TrackReader::samples(*recordedTrack);
    const auto sox = testsupport::run(QStringLiteral("sox"), {"-t", "caf", *recordedTrack, "-t", "raw", "-e",
                                                              "signed", "-b", "16", "-L", "-"});
    // Sizes are compared first and with ASSERT, because memcmp below reads sox's length from both
    // buffers.
    ASSERT_EQ(qsizetype(ours.size()) * 2, sox.out.size());
    EXPECT_EQ(std::memcmp(ours.data(), sox.out.constData(), size_t(sox.out.size())), 0);
    // The whole speech, and the recorder's half second after it.
    EXPECT_GE(ours.size(), audio->samples.size());
    // A silent track would pass the comparison with sox just as well; the level shows that speech
    // was really recorded.
    EXPECT_GT(audiotest::rmsDB(ours), -40.0);
}

// A dropped connection gives a reconnect, a refused key a failure, and what the engine then held
// a gap; the finals the service sent arrive on the replay's time line.
TEST_F(ReplayEndToEnd, SonioxWireAgainstTheServiceStandIn) {
    livetest::WireServer server;
    QString error;
    ASSERT_TRUE(server.start(&error)) << error.toStdString();
    // Queued answers are for single connections in turn, and the default set next serves those
    // after it. So only the first connection breaks.
    server.queue({{"drop_after", 8000}}); // the first connection breaks after half a second
    server.setDefault({{"confirm", true}});

    LiveReplay replay;
    ASSERT_TRUE(replay.setSpeed(2.0));
    replay.finishWait = 5s;
    // The track starts 300 ms into the run. The offset shows up in the expected times: a token at
    // 1000 to 2400 ms becomes a segment at 1300 to 2700 ms.
    const qint64 offset = 300;
    const auto samples = comparison::TrackReader::samples(*recordedTrack);
    const LiveRun run = replayed(
        replay, TranscriptionProvider::soniox, {{TrackKind::system, samples, offset}},
        [&](TrackKind kind) -> std::unique_ptr<livetranscription::LiveTranscriber> {
            // The real wire is used, only pointed at the local server's address through its proxy
            // setting.
            auto wire = std::make_shared<livetranscription::SonioxWire>(
                false, true, QStringList(), livetranscription::SonioxProxy{server.url(), "Bearer key-1"},
                QStringList(), nullptr);
            auto factory = std::make_shared<livetranscription::BeastSocketFactory>(
                livetranscription::BeastSocketFactory::forLoopbackTests(support::Clock::system()));
            return std::make_unique<livetranscription::StreamingLiveTranscriber>(
                kind, wire, QString(), factory, std::vector<std::chrono::milliseconds>{200ms}, 120, 3s);
        },
        [&] {
            // Connections count from 0, so 1 is the one made after the drop. Waiting for 16,000
            // samples on it makes sure that the reconnect is done and audio is flowing before the
            // finals are sent.
            ASSERT_TRUE(server.waitForSamples(1, 16'000)) << "no second connection";
            server.send(1, livetest::finalTokens(1000, 2400, "please call me back"));
            server.send(1, livetest::finalTokens(2400, 3000, "tomorrow morning"));
            // Sent last, so that both finals come before the error that ends the engine. Its
            // message and code return in run.failure as "Soniox: key revoked (401)".
            server.send(1, R"({"tokens":[],"error_code":401,"error_message":"key revoked"})");
        });

    EXPECT_EQ(run.provider, TranscriptionProvider::soniox);
    // At 16 kHz there are 16 samples to a millisecond. The length of the run is counted from its
    // start, so the track's offset is part of it.
    EXPECT_EQ(run.audioDurationMs, qint64(samples.size()) / 16 + offset);
    EXPECT_EQ(run.reconnects, 1);
    EXPECT_EQ(run.failure, QStringLiteral("Soniox: key revoked (401)"));
    // Only the sign is checked, since how much audio the engine held when it failed depends on
    // timing.
    EXPECT_GT(run.gapMs, 0);
    std::vector<std::tuple<QString, qint64, qint64>> finals;
    for (const auto& segment : run.segments) finals.emplace_back(segment.text, segment.startMs, segment.endMs);
    EXPECT_EQ(finals, (std::vector<std::tuple<QString, qint64, qint64>>{{"please call me back", 1300, 2700},
                                                                        {"tomorrow morning", 2700, 3300}}));
    // One latency for each of the two finals.
    EXPECT_EQ(run.finalLatenciesMs.size(), 2u);
}

TEST_F(ReplayEndToEnd, PocketSphinxHypothesisScoredByOursAndTheOracle) {
    LiveReplay replay;
    // Eight times real speed; the long wait for the finish set next leaves the recogniser time to
    // work off what has piled up.
    ASSERT_TRUE(replay.setSpeed(8.0));
    replay.finishWait = 60s;
    testsupport::TempDir installed;
    // Models come from the system's default folder, while the folder for installed ones is new and
    // empty, so nothing a developer has installed can change the result.
    auto platform = std::make_shared<speechframework::PocketSphinxPlatform>(speechframework::PocketSphinxPlatform::Folders{
        speechframework::PocketSphinxPlatform::defaultFolders().systemModels, installed.path()});
    const auto samples = comparison::TrackReader::samples(*recordedTrack);
    const LiveRun run = replayed(replay, TranscriptionProvider::apple, {{TrackKind::system, samples, 0}},
                                 [&](TrackKind kind) -> std::unique_ptr<livetranscription::LiveTranscriber> {
                                     return std::make_unique<speechframework::AppleSpeechTranscriber>(
                                         kind, QStringLiteral("en-US"), QStringList(), platform);
                                 });
    EXPECT_EQ(run.failure, std::nullopt);
    ASSERT_FALSE(run.segments.empty());
    // Each segment must have its latency, or the median printed at the end would leave some out.
    EXPECT_EQ(run.finalLatenciesMs.size(), run.segments.size());
    EXPECT_EQ(run.estimatedCostUSD(), 0.0);

    // The report, read back by Python.
    // VESKARA_COMPARISON_REPORTS names a folder that keeps the report for a developer to read.
    const comparison::ComparisonReport report{QUuid::createUuid(), QDateTime::currentDateTimeUtc(), {run}, {}};
    const QString keep = qEnvironmentVariable("VESKARA_COMPARISON_REPORTS");
    const QString path = report.write(keep.isEmpty() ? folder->path() : keep);
    const auto check = testsupport::run(testsupport::python(),
                                        {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/comparison/check_report.py"), path});
    EXPECT_EQ(check.out.trimmed().split('\n').last(), "ok") << check.out.toStdString();

    // Scored against what was said, by ours and by the oracle.
    std::vector<comparison::TranscriptMetrics::Line> reference;
    // The reference is the text given to the synthesiser with the times at which each sentence was
    // spoken. It has no speakers.
    for (qsizetype i = 0; i < sentences.size(); ++i)
        reference.push_back({std::nullopt, audio->spoken[size_t(i)].startMs, audio->spoken[size_t(i)].endMs, sentences[i]});
    std::vector<comparison::TranscriptMetrics::Line> hypothesis;
    QStringList heard;
    for (const auto& segment : run.segments) {
        hypothesis.push_back({segment.speaker, segment.startMs, segment.endMs, segment.text});
        heard.append(segment.text);
    }
    const auto scored = comparison::TranscriptMetrics::report(hypothesis, reference, {"project"}, {});
    // The oracle takes a list of pairs, reference first and hypothesis second, and answers with
    // one object per pair. With one pair sent, the score is in element 0.
    const auto oracle = testsupport::run(
        testsupport::python(), {QStringLiteral(VESKARA_TEST_SOURCE_DIR "/comparison/wer_oracle.py")},
        QJsonDocument(QJsonArray{QJsonArray{sentences.join(' '), heard.join(' ')}}).toJson(QJsonDocument::Compact));
    ASSERT_EQ(oracle.exitCode, 0);
    const double expected = QJsonDocument::fromJson(oracle.out).array().at(0).toObject().value("wer").toDouble();
    ASSERT_TRUE(scored.deviation.has_value());
    // Exact equality is meant: both sides have to count the same errors over the same number of
    // words.
    EXPECT_EQ(*scored.deviation, expected) << heard.join(" | ").toStdString();
    // The three sentences have 20 words, so 0.8 stands for 16 word errors. The bound is loose
    // because the recogniser's exact output is not what is tested.
    EXPECT_LT(*scored.deviation, 0.8) << "a real hypothesis shares words with the speech";
    std::printf("PocketSphinx heard \"%s\": deviation %.3f, median latency %lld ms\n",
                qPrintable(heard.join(" | ")), *scored.deviation,
                static_cast<long long>(run.medianLatencyMs().value_or(-1)));
    EXPECT_EQ(scored.englishShare > 0.5, true) << heard.join(" | ").toStdString();
}
