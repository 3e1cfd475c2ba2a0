#pragma once

#include "AudioCapture/TrackKind.h"
#include "Comparison/LiveRun.h"
#include "LiveTranscription/LiveTranscriber.h"
#include "Support/Clock.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace comparison {

class ReplayRun;

// Plays a meeting's recorded tracks into live transcribers as if the meeting were taking place
// again, `speed` times as fast, and measures what comes back: the final transcript, how late each
// final arrived, reconnects, dropped audio and the last failure. Keeps nothing between runs.
class LiveReplay {
public:
    struct Track {
        audiocapture::TrackKind kind = audiocapture::TrackKind::mic;
        std::vector<std::int16_t> samples; // 16 kHz mono: 16 samples a millisecond
        qint64 offsetMs = 0; // where the first sample lies on the replay's time line; may be negative
    };

    using MakeTranscriber =
        std::function<std::unique_ptr<livetranscription::LiveTranscriber>(audiocapture::TrackKind)>;
    using Progress = std::function<void(double)>;
    using Completion = std::function<void(LiveRun)>;

    explicit LiveReplay(support::Clock& clock = support::Clock::system()) : clock_(&clock) {}

    double speed() const { return speed_; }
    qint64 chunkMs() const { return chunkMs_; }
    // Both must be greater than 0 (and the speed finite); anything else is refused with false and
    // the setting stays as it was.
    bool setSpeed(double speed);
    bool setChunkMs(qint64 chunkMs);

    // What each engine is given to deliver its pending audio once the last chunk is sent; its
    // contract ends its stream by then, so a silent engine cannot hold the run. 0 after cancel().
    std::chrono::milliseconds finishWait{30'000};

    // Starts one run and returns at once. The run lives on the calling thread, which needs an event
    // loop and should not be the GUI thread: `makeTranscriber`, the transcribers, `progress` (once
    // after every chunk) and `completion` (exactly once, with the run's outcome) all run there.
    // Tracks must be of distinct kinds: two of one kind end the run before any transcriber is made,
    // with a failure text. `makeTranscriber` returning nothing (no API key, say) ends the run with
    // "Kein API-Key für <provider>.". Engine trouble never ends a run early: it is counted in the
    // outcome. The handle may be dropped; the run goes on regardless.
    std::shared_ptr<ReplayRun> run(livetranscription::TranscriptionProvider provider,
                                   std::vector<Track> tracks, MakeTranscriber makeTranscriber,
                                   Progress progress, Completion completion) const;

private:
    support::Clock* clock_;
    double speed_ = 1.0;
    qint64 chunkMs_ = 100;
};

// One run in flight.
class ReplayRun {
public:
    virtual ~ReplayRun() = default;
    // Ends every later wait at once: the rest of the audio goes out without pauses, the engines
    // are finished with no time to spare, and the run still completes with what arrived. Any
    // thread.
    virtual void cancel() = 0;
};

} // namespace comparison
