/*
 * Drives StreamingLiveTranscriber against fake sockets and a clock moved by hand, so that backoff
 * and timeouts pass without waiting. Audio goes in as counting samples and is read back from what
 * the socket was sent; answers are delivered as JSON, run through the real SonioxWire, and a
 * Recorder collects the resulting events. Sending, starting, finishing and moving the clock are
 * followed by settle() before the effect is checked. Positions are in samples and event times in
 * milliseconds, 16 samples to one.
 */
#include "TranscriberFixture.h"

using namespace livetest;
using namespace std::chrono_literals;

namespace {

class StreamingTranscriberTest : public ::testing::Test {
protected:
    // Takes the factory as it is at this moment, so a test that wants a new one must set it before
    // the call. The recorder is replaced as well and holds the events of the latest transcriber.
    // The default buffer of 120 s is 1 920 000 samples.
    std::unique_ptr<StreamingLiveTranscriber> make(int bufferSeconds = 120) {
        auto wire =
            std::make_shared<SonioxWire>(false, false, QStringList(), std::nullopt, QStringList(), nullptr);
        auto t = std::make_unique<StreamingLiveTranscriber>(
            TrackKind::mic, wire, QStringLiteral("key"), factory, StreamingLiveTranscriber::defaultBackoff,
            bufferSeconds, StreamingLiveTranscriber::defaultFinishTimeout, clock);
        recorder = std::make_unique<Recorder>(*t);
        return t;
    }
    // Starts and lets the first connection open.
    void open(StreamingLiveTranscriber& t) {
        // Expects exactly one socket, so it works once per factory.
        t.start();
        settle();
        ASSERT_EQ(factory->sockets.size(), 1u);
    }
    // Connection `n` has been made after the pause.
    void reconnectAfter(std::chrono::milliseconds pause) {
        // Checks both sides of the pause: no socket 1 ms before it is over, exactly one more when
        // it is. The clock must not have moved since the connection was lost. Attempts that fail
        // count too, as they also leave a socket behind.
        const std::size_t before = factory->sockets.size();
        clock.advance(pause - 1ms);
        settle();
        ASSERT_EQ(factory->sockets.size(), before) << "too early";
        clock.advance(1ms);
        settle();
        ASSERT_EQ(factory->sockets.size(), before + 1) << "no reconnect after " << pause.count() << " ms";
    }

    support::ManualClock clock;
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>();
    std::unique_ptr<Recorder> recorder;
};

} // namespace

// Audio sent before start() is kept. 4000 samples are 8000 bytes, so they leave as 3200, 3200 and
// 1600; on opening, the rest below a chunk does not wait for more. The configuration has to come
// first, as it tells the service how to read the audio.
TEST_F(StreamingTranscriberTest, AudioBeforeTheConnectionGoesOutInChunksAfterTheOpening) {
    auto t = make();
    sendCounting(*t, 0, 4000);
    open(*t);
    const auto& sent = factory->last().sent;
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], SonioxWire(false, false, {}, std::nullopt, {}, nullptr).openingMessages().at(0));
    EXPECT_EQ(sent[1].data.size(), 3200);
    EXPECT_EQ(sent[2].data.size(), 3200);
    EXPECT_EQ(sent[3].data.size(), 1600);
    EXPECT_EQ(factory->last().audio(), countingSamples(0, 4000));
    EXPECT_EQ(factory->requests.at(0).header("Authorization"), QByteArray("Bearer key"));
    EXPECT_EQ(recorder->statuses(), (std::vector{LiveConnectionStatus::preparing("Verbinde mit Soniox …"),
                                                 LiveConnectionStatus::connected()}));
}

// Short capture reads wait until a chunk is together: the service gets whole chunks, and what is
// left below one chunk goes out with the finish, before the end of audio.
TEST_F(StreamingTranscriberTest, ShortReadsGoOutAsWholeChunks) {
    auto t = make();
    open(*t);
    // A reference, so it shows what is sent later on as well.
    const auto& sent = factory->last().sent;
    const std::size_t opening = sent.size();
    // Nine reads of 160 samples are 2880 bytes, 320 short of a chunk; the tenth completes it.
    for (int i = 0; i < 9; ++i)
        sendCounting(*t, 160 * i, 160);
    settle();
    EXPECT_EQ(sent.size(), opening) << "less than a chunk waits";
    sendCounting(*t, 1440, 160);
    settle();
    ASSERT_EQ(sent.size(), opening + 1);
    EXPECT_EQ(sent.back().data.size(), 3200);
    // Half a chunk, 1600 bytes, that nothing completes: it has to wait until finish() sends it.
    sendCounting(*t, 1600, 800);
    settle();
    EXPECT_EQ(sent.size(), opening + 1);
    t->finish(8s);
    settle();
    EXPECT_EQ(factory->last().audio(), countingSamples(0, 2400));
    EXPECT_EQ(sent.back(), SocketMessage::fromText(QString())) << "end of audio after the rest";
}

// The service counts time from the start of each connection. The second one begins at the
// confirmed sample 160 000, which is 10 s, so its progress of 1000 ms means sample 176 000, and
// its segment at 500 to 1500 lies at 10 500 to 11 500 on the track.
TEST_F(StreamingTranscriberTest, ProgressConfirmsAndFinalsLandOnTheTrackTimeline) {
    auto t = make();
    sendCounting(*t, 0, 160'000);
    open(*t);
    factory->last().deliver(progress(10'000));
    EXPECT_EQ(t->confirmedSamples(), 160'000);
    factory->last().drop();
    reconnectAfter(1s);
    EXPECT_EQ(t->connectionStart(), 160'000);
    sendCounting(*t, 160'000, 20'000);
    settle();
    factory->last().deliver(progress(1000));
    EXPECT_EQ(t->confirmedSamples(), 176'000);
    // 180 000 samples taken less 176 000 confirmed.
    EXPECT_EQ(t->unconfirmedSamples(), 4'000);
    factory->last().deliver(progress(500)); // before what is confirmed: nothing
    EXPECT_EQ(t->confirmedSamples(), 176'000);
    // "finished" closes the segment, so the final comes out of this one message without an end
    // marker.
    factory->last().deliver(QStringLiteral(
        R"({"tokens":[{"text":"Hallo","is_final":true,"start_ms":500,"end_ms":1500}],"finished":true})"));
    const auto finals = recorder->finals();
    ASSERT_EQ(finals.size(), 1u);
    EXPECT_EQ(finals[0].startMs, 10'500);
    EXPECT_EQ(finals[0].endMs, 11'500);
    EXPECT_EQ(finals[0].track, TrackKind::mic);
}

// Nothing was confirmed, so the new connection starts at sample 0 again and gets the 3 s already
// sent before the 2 s held meanwhile. Any other order would shift the service's times against the
// track.
TEST_F(StreamingTranscriberTest, DropResendsUnconfirmedAndPendingAudioInOrder) {
    auto t = make();
    open(*t);
    sendCounting(*t, 0, 48'000); // 3 s sent, unconfirmed
    settle();
    factory->last().drop();
    sendCounting(*t, 48'000, 32'000); // 2 s held while waiting
    settle();
    // Pending counts just the audio not sent yet, not the 48 000 samples that wait for
    // confirmation.
    EXPECT_EQ(t->pendingSamples(), 32'000);
    reconnectAfter(1s);
    EXPECT_EQ(t->connectionStart(), 0);
    EXPECT_EQ(factory->last().audio(), countingSamples(0, 80'000));
}

TEST_F(StreamingTranscriberTest, BufferCapDropsTheOldestAudioAsAGap) {
    // The first attempt fails, so no audio leaves and the buffer alone decides what is kept.
    factory->failures.push_back(SocketError::failed("Network is unreachable"));
    auto t = make();
    t->start();
    settle();
    // Exactly 120 s, the full buffer: still no gap. The 1600 samples sent next push out the oldest
    // 100 ms, reported as the gap 0 to 100.
    sendCounting(*t, 0, 1'920'000);
    settle();
    EXPECT_TRUE(recorder->gaps().empty());
    sendCounting(*t, 1'920'000, 1'600);
    settle();
    EXPECT_EQ(recorder->gaps(), (std::vector<TranscriptGap>{{0, 100}}));
    EXPECT_EQ(t->pendingSamples(), 1'920'000);
}

// A stalled connection that has already sent audio: what the cap drops was never sent, so the
// service's clock runs on without it; segments after the drop must still land at their own time.
TEST_F(StreamingTranscriberTest, SegmentsAfterADropAtTheCapKeepTheirOwnTime) {
    auto t = make(1); // 16 000 samples held at most
    open(*t);
    sendCounting(*t, 0, 1'600);
    settle();
    FakeSocket& socket = factory->last();
    socket.holdSends = true;
    sendCounting(*t, 1'600, 20'000); // one chunk in flight, the rest pending beyond the cap
    settle();
    ASSERT_FALSE(recorder->gaps().empty());
    socket.releaseHeld();
    const std::vector<std::int16_t> heard = socket.audio(); // what the service received, in order
    // Makes sure that the positions read from heard below exist.
    ASSERT_GT(heard.size(), 6'400u);
    // The service reports a segment at stream positions it heard after the drop.
    const qint64 from = 4'800, to = 6'400;
    // The service speaks in milliseconds of its own stream: samples 4800 and 6400 are 300 and 400
    // ms.
    socket.deliver(finalTokens(from / 16, to / 16, "danach"));
    const auto finals = recorder->finals();
    ASSERT_EQ(finals.size(), 1u);
    // Each sample's value is its place on the track, so heard[from] tells when the audio at that
    // stream position was recorded. Had the dropped part been ignored, the segment would land too
    // early by its length.
    EXPECT_EQ(finals[0].startMs, static_cast<std::uint16_t>(heard[from]) / 16);
    EXPECT_EQ(finals[0].endMs, static_cast<std::uint16_t>(heard[to]) / 16);
    // Its confirmation confirms exactly the audio up to there.
    EXPECT_EQ(t->confirmedSamples(), static_cast<std::uint16_t>(heard[to]));
}

TEST_F(StreamingTranscriberTest, BackoffGrowsToFifteenSecondsAndAnAnswerResetsIt) {
    // The attempt at start() fails, and so do those after the first six pauses; the one after the
    // seventh pause opens. The pause doubles from 1 s to 8 s and then stays at 15 s.
    for (int i = 0; i < 7; ++i)
        factory->failures.push_back(SocketError::failed("Connection refused"));
    auto t = make();
    t->start();
    settle();
    for (auto pause : {1s, 2s, 4s, 8s, 15s, 15s, 15s})
        reconnectAfter(pause);
    // The eighth connection opens; an answer of the service resets the count.
    factory->last().deliver(progress(0));
    factory->last().drop();
    reconnectAfter(1s);
    const auto statuses = recorder->statuses();
    // Entry 0 is the status before the first failure, so entry n belongs to the nth failure.
    EXPECT_EQ(statuses.at(1), LiveConnectionStatus::reconnecting(1, "Connection refused"));
    EXPECT_EQ(statuses.at(7), LiveConnectionStatus::reconnecting(7, "Connection refused"));
    // The progress of 0 confirmed no audio, yet as an answer it was enough for the count to begin
    // at 1 again.
    EXPECT_EQ(statuses.back(), LiveConnectionStatus::reconnecting(1, "Verbindung verloren"));
}

// A network failure says nothing about the key or the account, so even the first attempt is
// repeated, and the audio taken before it is still there for the second.
TEST_F(StreamingTranscriberTest, NetworkFailureOnTheFirstAttemptIsRetried) {
    factory->failures.push_back(SocketError::failed("Connection refused"));
    auto t = make();
    sendCounting(*t, 0, 1'600);
    t->start();
    settle();
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::reconnecting(1, "Connection refused"));
    reconnectAfter(1s);
    EXPECT_EQ(factory->last().audio(), countingSamples(0, 1'600));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::connected());
}

// Here the server did answer and said no, so trying again is pointless. Audio is still accepted,
// so that what was never transcribed can be reported as a gap at the end.
TEST_F(StreamingTranscriberTest, RefusalOnTheFirstAttemptIsFatalButTheTranscriberStillTakesAudio) {
    factory->failures.push_back(SocketError::refused({429, std::nullopt}));
    auto t = make();
    t->start();
    settle();
    ASSERT_GE(recorder->events.size(), 3u);
    // The preview is cleared before the failure is announced, so no stale words stay on display.
    EXPECT_EQ(recorder->events[recorder->events.size() - 2],
              LiveTranscriptionEvent(VolatileSegment{std::nullopt}));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::failed("Soniox: HTTP 429 fair_use_limit"));
    sendCounting(*t, 0, 1'600);
    settle();
    // Four times the longest backoff pause, so a reconnect still planned would have shown.
    clock.advance(60s);
    settle();
    EXPECT_EQ(factory->sockets.size(), 1u) << "no connection is made again";
    t->finish(8s);
    settle();
    EXPECT_TRUE(recorder->ended);
    EXPECT_EQ(recorder->gaps(), (std::vector<TranscriptGap>{{0, 100}}));
    EXPECT_EQ(recorder->statuses().back().kind, LiveConnectionStatus::Kind::failed)
        << "no finished after a failure";
    // The count is taken after the end; audio sent later may not add a single event, not even a
    // gap.
    const auto count = recorder->events.size();
    sendCounting(*t, 1'600, 1'600);
    settle();
    EXPECT_EQ(recorder->events.size(), count) << "send after finish has no effect";
}

// With no connection there is nobody to wait for, so finish() ends the transcriber and gives up
// the planned reconnect. The 8000 samples sent but unconfirmed and the 8000 held are reported
// together as one gap of 1000 ms.
TEST_F(StreamingTranscriberTest, FinishWhileAReconnectIsPendingMakesNoConnection) {
    auto t = make();
    open(*t);
    sendCounting(*t, 0, 8'000);
    settle();
    factory->last().drop();
    sendCounting(*t, 8'000, 8'000);
    settle();
    t->finish(8s);
    settle();
    clock.advance(30s);
    settle();
    EXPECT_EQ(factory->sockets.size(), 1u);
    EXPECT_TRUE(recorder->ended);
    EXPECT_EQ(recorder->gaps(), (std::vector<TranscriptGap>{{0, 1'000}}));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::finished());
}

TEST_F(StreamingTranscriberTest, UnconfirmedTailBelowHalfASecondIsNoGapOnceTheServiceFinished) {
    // One sample on either side of the limit: 8000 samples are exactly 500 ms and make a gap, 7999
    // do not.
    for (const qint64 held : {7'999, 8'000}) {
        // open() expects a single socket, so each round needs a factory of its own.
        factory = std::make_shared<FakeFactory>();
        auto t = make();
        open(*t);
        sendCounting(*t, 0, held);
        settle();
        t->finish(8s);
        settle();
        EXPECT_EQ(factory->last().sent.back(), SocketMessage::fromText(QString())) << "end of audio";
        EXPECT_FALSE(recorder->ended) << "waits for the service";
        // The service finishes without confirming anything, so the whole audio sent is the
        // unconfirmed tail.
        factory->last().deliver(QStringLiteral(R"({"tokens":[],"finished":true})"));
        settle();
        EXPECT_TRUE(recorder->ended);
        EXPECT_EQ(recorder->gaps().size(), held == 8'000 ? 1u : 0u) << held;
        EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::finished());
    }
}

// The wait ends at the shorter of two limits, the caller's and the default finish timeout. 3 s is
// below the default and counts to the millisecond. Since the service never answered, the whole
// second of audio becomes a gap.
TEST_F(StreamingTranscriberTest, FinishWaitsNoLongerThanTheCallerAllows) {
    auto t = make();
    open(*t);
    sendCounting(*t, 0, 16'000);
    settle();
    t->finish(3s);
    settle();
    clock.advance(2'999ms);
    settle();
    EXPECT_FALSE(recorder->ended);
    clock.advance(1ms);
    settle();
    EXPECT_TRUE(recorder->ended);
    EXPECT_EQ(recorder->gaps(), (std::vector<TranscriptGap>{{0, 1'000}}));

    // Without a shorter limit the service gets 15 s.
    factory = std::make_shared<FakeFactory>();
    auto u = make();
    open(*u);
    // The caller would allow 60 s, but the default ends the wait after 15 s. It waits even though
    // no audio was sent, as the service may still answer.
    u->finish(60s);
    settle();
    clock.advance(14'999ms);
    settle();
    EXPECT_FALSE(recorder->ended);
    clock.advance(1ms);
    settle();
    EXPECT_TRUE(recorder->ended);
}

TEST_F(StreamingTranscriberTest, EndOfAudioNeverOvertakesHeldAudio) {
    auto t = make();
    open(*t);
    FakeSocket& socket = factory->last();
    socket.holdSends = true;
    // 16 000 samples are ten chunks. finish() comes while nine of them have not been handed to the
    // socket, so the end of audio has to queue behind them; sent early, it would cut off 900 ms.
    sendCounting(*t, 0, 16'000); // the first chunk is on its way, the rest is still pending
    settle();
    t->finish(8s);
    settle();
    socket.releaseHeld();
    ASSERT_FALSE(socket.sent.empty());
    EXPECT_EQ(socket.sent.back(), SocketMessage::fromText(QString()));
    EXPECT_EQ(socket.audio(), countingSamples(0, 16'000)) << "all audio before the end-of-audio message";
}

// An error the service calls temporary costs a connection and a pause of 1 s. A refused key ends
// the transcriber for good, even on a connection made after an earlier one had worked.
TEST_F(StreamingTranscriberTest, NonRetryableServiceErrorIsFatalAndRetryableOneReconnects) {
    auto t = make();
    open(*t);
    factory->last().deliver(QStringLiteral(R"({"error_code":503,"error_message":"busy"})"));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::reconnecting(1, "busy (503)"));
    reconnectAfter(1s);
    factory->last().deliver(QStringLiteral(R"({"error_code":401,"error_message":"Invalid API key"})"));
    EXPECT_EQ(recorder->statuses().back(), LiveConnectionStatus::failed("Soniox: Invalid API key (401)"));
    clock.advance(60s);
    settle();
    // The first connection and the one reconnect; the fatal error added none.
    EXPECT_EQ(factory->sockets.size(), 2u);
}

// A service that reports times its connection cannot have: past the audio sent by more than the
// tolerance (the hostile 9·10¹⁵), or negative. Such segments are not taken; plausible ones are.
TEST_F(StreamingTranscriberTest, SegmentsPastTheAudioSentAreNotTaken) {
    auto t = make();
    open(*t);
    sendCounting(*t, 0, 16'000); // 1 s
    settle();
    FakeSocket& socket = factory->last();
    // The last end still accepted: 1000 ms of audio sent plus the tolerance. One millisecond more
    // is refused below, the exact value is taken.
    const qint64 reach = 1000 + StreamingLiveTranscriber::aheadToleranceMs;
    socket.deliver(finalTokens(0, 9'000'000'000'000'000, "weit"));
    socket.deliver(finalTokens(0, reach + 1, "zu weit"));
    socket.deliver(finalTokens(-9'000'000'000'000'000, 500, "vorher"));
    socket.deliver(QStringLiteral(
        R"({"tokens":[{"text":" vorschau","is_final":false,"start_ms":100,"end_ms":90000000}]})"));
    EXPECT_TRUE(recorder->finals().empty());
    // Looks for previews that carry a segment. Empty ones are allowed, as they merely clear the
    // display.
    EXPECT_TRUE(recorder
                    ->of([](const LiveTranscriptionEvent& e) {
                        const auto* v = std::get_if<VolatileSegment>(&e);
                        return v && v->segment;
                    })
                    .empty());
    socket.deliver(finalTokens(200, reach, "gerade noch"));
    // An end before the start is no reason to refuse: the parser raises it to the start, so the
    // segment is kept with no length, at 900 to 900.
    socket.deliver(finalTokens(900, 300, "rückwärts"));
    const auto finals = recorder->finals();
    ASSERT_EQ(finals.size(), 2u);
    EXPECT_EQ(finals[0].text, "gerade noch");
    EXPECT_EQ(finals[0].endMs, reach);
    EXPECT_EQ(finals[1].startMs, 900);
    EXPECT_EQ(finals[1].endMs, 900);
}
