/*
 * Drives LiveReplay with scripted engines on a manual clock, so that pacing can be checked to the
 * millisecond without real waiting. The harness starts a run, then alternates between processing
 * Qt events and moving the clock by one millisecond until the outcome arrives. Each engine writes
 * what it was sent, and when, into a shared record that the checks read afterwards. Sent times are
 * clock times counted from the start, whereas segment times and latencies are on the audio
 * timeline, so the two differ at speeds other than 1.
 */
#include "Comparison/LiveReplay.h"

#include "ScriptedTranscriber.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <gtest/gtest.h>
#include <map>
#include <set>

using audiocapture::TrackKind;
using comparison::LiveReplay;
using comparison::LiveRun;
using livetranscription::FinalSegment;
using livetranscription::LiveConnectionStatus;
using livetranscription::StatusChange;
using livetranscription::TranscriptGap;
using livetranscription::TranscriptionProvider;
using livetranscription::TranscriptSegment;
using livetranscription::VolatileSegment;
using Record = ScriptedTranscriber::Record;
using namespace std::chrono_literals;

namespace {

// Subtracted from clock readings, so the times in the tests count from 0. The harness clock starts
// at exactly this value.
constexpr qint64 originMs = 1'700'000'000'000;

// Sample i holds i, so the first sample of a chunk tells where in the track it starts.
std::vector<std::int16_t> numberedSamples(int count) {
    // Values wrap above 32'767. Tests that compare the first sample of a chunk therefore need
    // short tracks; the longest there has 4800 samples.
    std::vector<std::int16_t> numbered(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) numbered[size_t(i)] = std::int16_t(i);
    return numbered;
}

TranscriptSegment segment(TrackKind track, qint64 startMs, qint64 endMs, const QString& text) {
    return TranscriptSegment{QUuid::createUuid(), track, startMs, endMs, text, std::nullopt, std::nullopt};
}

// A replay on a manual clock that moves one millisecond at a time, with scripted engines.
struct ReplayHarness {
    // Has to be declared before the replay, which is constructed from it; members are initialised
    // in declaration order.
    support::ManualClock clock{QDateTime::fromMSecsSinceEpoch(originMs, Qt::UTC)};
    LiveReplay replay{clock};
    std::vector<TrackKind> asked;
    // Tracks for which the factory below returns no engine.
    std::set<TrackKind> refused;
    // Shared with the engines, so a record can still be read once its engine has been destroyed.
    std::map<TrackKind, std::shared_ptr<Record>> records;
    // Applied to a new engine before it is handed to the replay, so scripts and delays are in
    // place when it starts.
    std::map<TrackKind, std::function<void(ScriptedTranscriber&)>> setUp;
    std::vector<std::pair<qint64, double>> progress; // clock time, fraction
    std::optional<LiveRun> result;

    qint64 nowMs() const { return clock.now().toMSecsSinceEpoch() - originMs; }

    LiveRun run(std::vector<LiveReplay::Track> tracks, TranscriptionProvider provider = TranscriptionProvider::soniox) {
        auto handle = replay.run(
            provider, std::move(tracks),
            [this](TrackKind kind) -> std::unique_ptr<livetranscription::LiveTranscriber> {
                asked.push_back(kind);
                if (refused.count(kind)) return nullptr;
                auto record = std::make_shared<Record>();
                records[kind] = record;
                auto transcriber = std::make_unique<ScriptedTranscriber>(clock, originMs, record);
                if (setUp.count(kind)) setUp[kind](*transcriber);
                return transcriber;
            },
            [this](double fraction) { progress.emplace_back(nowMs(), fraction); },
            [this](LiveRun outcome) { result = std::move(outcome); });
        // Events are processed before each step, so work due at one millisecond is stamped with
        // that time before the clock moves on. The step limit, 200 s of clock time at 1 ms each,
        // turns a run that hangs into a failed expectation.
        for (int step = 0; !result && step < 200'000; ++step) {
            QCoreApplication::processEvents();
            if (result) break;
            clock.advance(1ms);
        }
        // processEvents() does not carry out deleteLater(), so pending deletions are flushed here.
        // Otherwise an engine released that way could still exist when a test checks whether it
        // was destroyed.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(result.has_value()) << "the run never completed";
        return result.value_or(LiveRun{});
    }
};

} // namespace

TEST(LiveReplayTest, SettingsRefuseWhatIsNotPositive) {
    support::ManualClock clock;
    LiveReplay replay(clock);
    // NaN and infinity have to be refused explicitly: NaN fails every ordering comparison, and
    // infinity passes a plain check for being positive.
    for (const double bad : {0.0, -1.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(replay.setSpeed(bad)) << bad;
    // A refused value leaves the previous setting in place, here the default.
    EXPECT_EQ(replay.speed(), 1.0);
    EXPECT_TRUE(replay.setSpeed(0.5));
    EXPECT_EQ(replay.speed(), 0.5);
    EXPECT_FALSE(replay.setChunkMs(0));
    EXPECT_FALSE(replay.setChunkMs(-100));
    EXPECT_EQ(replay.chunkMs(), 100);
}

TEST(LiveReplayTest, RunsWithoutAudio) {
    ReplayHarness none;
    const LiveRun empty = none.run({});
    EXPECT_TRUE(none.asked.empty());
    EXPECT_TRUE(none.progress.empty());
    // Only the provider differs from a default run, so no failure is reported for an empty list of
    // tracks.
    LiveRun expected;
    expected.provider = TranscriptionProvider::soniox;
    EXPECT_EQ(empty, expected);

    ReplayHarness silent;
    // Tracks without samples still get an engine that is started and finished exactly once. With
    // no chunk to send, progress is never reported.
    const LiveRun quiet = silent.run({{TrackKind::mic, {}, 0}, {TrackKind::system, {}, 0}});
    EXPECT_EQ(quiet.audioDurationMs, 0);
    EXPECT_TRUE(silent.progress.empty());
    for (const TrackKind kind : {TrackKind::mic, TrackKind::system}) {
        const Record& record = *silent.records.at(kind);
        EXPECT_EQ(record.startedAtMs.size(), 1u);
        EXPECT_TRUE(record.sent.empty());
        EXPECT_EQ(record.finished.size(), 1u);
        EXPECT_TRUE(record.destroyed);
    }
}

TEST(LiveReplayTest, ARunThatCannotStartSaysWhyAndStartsNothing) {
    ReplayHarness harness;
    harness.refused = {TrackKind::system};
    // The refused track is second, so the microphone's engine already exists when the run gives
    // up. It must be destroyed without having been started, which means that starting waits until
    // every engine has been made.
    const LiveRun outcome = harness.run({{TrackKind::mic, numberedSamples(16'000), 0},
                                         {TrackKind::system, numberedSamples(8'000), 700}});
    EXPECT_EQ(outcome.failure, QStringLiteral("Kein API-Key für Soniox."));
    // The duration is known even though nothing ran: 8000 samples at 16 per millisecond are 500
    // ms, and the offset of 700 puts the end at 1200, later than the microphone's 1000.
    EXPECT_EQ(outcome.audioDurationMs, 1'200);
    EXPECT_TRUE(outcome.segments.empty());
    EXPECT_TRUE(harness.progress.empty());
    const Record& mic = *harness.records.at(TrackKind::mic);
    EXPECT_TRUE(mic.startedAtMs.empty());
    EXPECT_TRUE(mic.finished.empty());
    EXPECT_TRUE(mic.destroyed);

    ReplayHarness twice;
    const LiveRun doubled = twice.run({{TrackKind::mic, numberedSamples(160), 0}, {TrackKind::mic, numberedSamples(160), 0}});
    EXPECT_TRUE(twice.asked.empty()); // refused before any engine is made
    EXPECT_TRUE(doubled.failure.has_value());
    EXPECT_EQ(doubled.audioDurationMs, 10);
}

// The paced loop: each stretch is sent at the start of its window, deadlines counted from t0.
TEST(LiveReplayTest, ChunksGoOutOnScheduleAndProgressFollowsEachChunk) {
    struct Case {
        double speed;
        std::vector<qint64> sentAt;
        qint64 finishedAt;
    };
    // A window lasts the chunk length divided by the speed, so 300 ms at speed 2 takes 150 ms. The
    // last chunk holds only 100 ms of audio but still occupies a full window, which is why speed 1
    // finishes at 1200 and not at 1000.
    const std::vector<Case> cases{
        {1.0, {0, 300, 600, 900}, 1200},
        {2.0, {0, 150, 300, 450}, 600},
        {3.0, {0, 100, 200, 300}, 400},
    };
    for (const auto& c : cases) {
        ReplayHarness harness;
        ASSERT_TRUE(harness.replay.setChunkMs(300));
        ASSERT_TRUE(harness.replay.setSpeed(c.speed));
        const LiveRun outcome = harness.run({{TrackKind::mic, numberedSamples(16'000), 0}});
        EXPECT_EQ(outcome.audioDurationMs, 1000);
        const Record& record = *harness.records.at(TrackKind::mic);
        std::vector<qint64> sentAt;
        std::vector<qsizetype> counts;
        for (const auto& sent : record.sent) {
            sentAt.push_back(sent.atMs);
            counts.push_back(sent.count);
        }
        EXPECT_EQ(sentAt, c.sentAt) << "speed " << c.speed;
        // 300 ms are 4800 samples; the 1600 left over are the final 100 ms.
        EXPECT_EQ(counts, (std::vector<qsizetype>{4800, 4800, 4800, 1600}));
        std::vector<double> fractions;
        for (const auto& [at, fraction] : harness.progress) fractions.push_back(fraction);
        // The last fraction is capped at 1.0, although its window ends at 1200 of 1000 ms. The
        // others are written as divisions because the doubles are compared exactly.
        EXPECT_EQ(fractions, (std::vector<double>{300.0 / 1000, 600.0 / 1000, 900.0 / 1000, 1.0}));
        EXPECT_EQ(harness.progress.front().first, 0); // right after the first chunk, before waiting
        ASSERT_EQ(record.finished.size(), 1u);
        EXPECT_EQ(record.finished[0].first, c.finishedAt) << "speed " << c.speed;
        EXPECT_EQ(record.finished[0].second, harness.replay.finishWait);
    }
}

TEST(LiveReplayTest, OffsetsPlaceTracksOnTheTimeline) {
    struct Case {
        const char* why;
        int samples;
        qint64 offsetMs;
        std::vector<std::tuple<qint64, std::int16_t, qsizetype>> sent; // time, first sample, count
        qint64 duration;
    };
    // Windows lie on the common timeline and not on the track's own start. With an offset of 550,
    // the window from 500 to 600 holds only 50 ms of the track, so 800 samples go out at 500, and
    // the last 800 follow at 700. A track that is early by 200 ms loses its first 3200 samples,
    // which lie before the timeline starts.
    const std::vector<Case> cases{
        {"late by 500", 3200, 500, {{500, 0, 1600}, {600, 1600, 1600}}, 700},
        {"late by 550", 3200, 550, {{500, 0, 800}, {600, 800, 1600}, {700, 2400, 800}}, 750},
        {"early by 200", 4800, -200, {{0, 3200, 1600}}, 100},
        {"1615 samples", 1615, 0, {{0, 0, 1600}}, 100}, // the last 15 never go out
    };
    for (const auto& c : cases) {
        ReplayHarness harness;
        // A second track keeps the timeline running from 0 so the late track's silence shows.
        const LiveRun outcome = harness.run({{TrackKind::system, numberedSamples(c.samples), c.offsetMs},
                                             {TrackKind::mic, numberedSamples(1600), 0}});
        // The microphone's 1600 samples last 100 ms, so the run is never shorter than that.
        EXPECT_EQ(outcome.audioDurationMs, std::max<qint64>(c.duration, 100)) << c.why;
        std::vector<std::tuple<qint64, std::int16_t, qsizetype>> sent;
        for (const auto& s : harness.records.at(TrackKind::system)->sent) sent.emplace_back(s.atMs, s.firstSample, s.count);
        EXPECT_EQ(sent, c.sent) << c.why;
    }
}

TEST(LiveReplayTest, ASlowStartIsCaughtUpBackToBackWithoutDrift) {
    ReplayHarness harness;
    // Starting the engine uses up 250 ms of the manual clock before the first chunk can go out.
    harness.setUp[TrackKind::mic] = [&](ScriptedTranscriber& transcriber) {
        transcriber.slowStartClock = &harness.clock;
        transcriber.startTakes = 250ms;
    };
    harness.run({{TrackKind::mic, numberedSamples(8'000), 0}});
    std::vector<qint64> sentAt;
    for (const auto& sent : harness.records.at(TrackKind::mic)->sent) sentAt.push_back(sent.atMs);
    // The five chunks were due at 0, 100, 200, 300 and 400. The first three are overdue at 250 and
    // go out together, and the fourth is on time again. Waiting 100 ms after each chunk instead
    // would carry the delay through to the end.
    EXPECT_EQ(sentAt, (std::vector<qint64>{250, 250, 250, 300, 400}));
    EXPECT_EQ(harness.records.at(TrackKind::mic)->finished.at(0).first, 500);
}

TEST(LiveReplayTest, CountsLatenciesReconnectsGapsAndTheLastFailure) {
    ReplayHarness harness;
    ASSERT_TRUE(harness.replay.setSpeed(2.0));
    const TranscriptSegment early = segment(TrackKind::system, 1500, 2000, "Guten Morgen");
    const TranscriptSegment late = segment(TrackKind::system, 2000, 2500, "zusammen");
    const TranscriptSegment blank = segment(TrackKind::system, 2600, 2700, "  \n");
    const TranscriptSegment mine = segment(TrackKind::mic, 0, 100, "Hallo");
    // Script times are clock milliseconds, so at speed 2 an event at 1700 is received at 3400 on
    // the timeline. Segment times are relative to the track and move by its offset of 500: the
    // final ending at 2500 ends at 3000, a latency of 400. The blank one ends at 3200 and arrives
    // at 3420, hence 220. Connecting again at 600 does not clear the failure reported at 500.
    harness.setUp[TrackKind::system] = [&](ScriptedTranscriber& transcriber) {
        transcriber.script = {
            {10, StatusChange{LiveConnectionStatus::connected()}},
            {200, VolatileSegment{segment(TrackKind::system, 0, 400, "Gut")}},
            {400, StatusChange{LiveConnectionStatus::reconnecting(1, "weg")}},
            {450, StatusChange{LiveConnectionStatus::reconnecting(2, "weg")}},
            {500, StatusChange{LiveConnectionStatus::failed("Verbindung verloren")}},
            {600, StatusChange{LiveConnectionStatus::connected()}},
            {1150, FinalSegment{early}}, // receipt 2300 against 2000 + 500: 0, not -200
            {1700, FinalSegment{late}},  // receipt 3400 against 3000: 400
            {1710, FinalSegment{blank}}, // counted, never shown
            {1720, TranscriptGap{1000, 4000}},
            {1730, TranscriptGap{5000, 5500}},
            {1740, VolatileSegment{segment(TrackKind::system, 3000, 3200, "noch")}},
        };
    };
    harness.setUp[TrackKind::mic] = [&](ScriptedTranscriber& transcriber) {
        transcriber.onFinish = {FinalSegment{mine}, StatusChange{LiveConnectionStatus::failed("Mikrofon weg")}};
    };
    const LiveRun outcome = harness.run({{TrackKind::system, numberedSamples(16 * 4000), 500},
                                         {TrackKind::mic, numberedSamples(16 * 4000), 0}});
    EXPECT_EQ(outcome.audioDurationMs, 4500);
    // At speed 2 with 100 ms chunks the first wait ends 50 ms after t0.
    const auto& micSent = harness.records.at(TrackKind::mic)->sent;
    ASSERT_GE(micSent.size(), 2u);
    EXPECT_EQ(micSent[0].atMs, 0);
    EXPECT_EQ(micSent[1].atMs, 50);
    EXPECT_EQ(outcome.reconnects, 2);
    // The lengths of both gaps are added, 3000 + 500. The second reaches beyond the 4500 ms of
    // audio and still counts in full.
    EXPECT_EQ(outcome.gapMs, 3500);
    // Grouped by track (microphone first), each group in arrival order; the microphone's final
    // came while finishing, at 2250 ms after t0, receipt 4500 against its end at 100.
    EXPECT_EQ(outcome.finalLatenciesMs, (std::vector<qint64>{4400, 0, 400, 220}));
    // The system track's failure came earlier in time but is collected later: it is the last.
    EXPECT_EQ(outcome.failure, QStringLiteral("Verbindung verloren"));
    std::vector<std::tuple<QString, qint64, qint64>> shown;
    // Shown segments carry timeline times, so those of the system track appear 500 ms later than
    // in the script. Blank and volatile text is absent.
    for (const auto& s : outcome.segments) shown.emplace_back(s.text, s.startMs, s.endMs);
    EXPECT_EQ(shown, (std::vector<std::tuple<QString, qint64, qint64>>{
                         {"Hallo", 0, 100}, {"Guten Morgen", 2000, 2500}, {"zusammen", 2500, 3000}}));
}

// Calls the replay directly because the progress callback needs the handle to cancel from within
// the run.
TEST(LiveReplayTest, CancellingSendsTheRestAtOnceAndStillCompletes) {
    ReplayHarness harness;
    // Declared before the run starts so that the callback can capture it by reference. It is
    // assigned by the time the third chunk goes out, since that happens only after the clock has
    // moved.
    std::shared_ptr<comparison::ReplayRun> handle;
    const auto tracks = std::vector<LiveReplay::Track>{{TrackKind::mic, numberedSamples(16 * 2000), 0}};
    bool cancelled = false;
    std::optional<LiveRun> result;
    std::vector<qint64> progressAt;
    auto record = std::make_shared<Record>();
    handle = harness.replay.run(
        TranscriptionProvider::local, tracks,
        [&](TrackKind) { return std::make_unique<ScriptedTranscriber>(harness.clock, originMs, record); },
        [&](double) { // cancels after the third chunk
            progressAt.push_back(harness.nowMs());
            if (progressAt.size() == 3 && !cancelled) {
                cancelled = true;
                handle->cancel();
            }
        },
        [&](LiveRun outcome) { result = outcome; });
    // 5000 steps leave ample room, as the 2000 ms of audio would take 2000 steps even without
    // cancelling.
    for (int step = 0; !result && step < 5000; ++step) {
        QCoreApplication::processEvents();
        if (!result) harness.clock.advance(1ms);
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(progressAt.size(), 20u); // still once per chunk
    // The third chunk is due at 200 and cancels the run; without that, the twentieth would go out
    // at 1900.
    EXPECT_EQ(progressAt.back(), 200); // the rest went out at once, as soon as the wait ended
    ASSERT_EQ(record->finished.size(), 1u);
    // A cancelled run still finishes its engine once, but passes a wait of zero in place of
    // finishWait.
    EXPECT_EQ(record->finished[0].second, 0ms);
    EXPECT_EQ(record->sent.size(), 20u);
    // Cancelling does not shorten the reported duration, since all the audio was still sent.
    EXPECT_EQ(result->audioDurationMs, 2000);
}
