#pragma once

#include "AudioCapture/AudioCaptureError.h"
#include "AudioCapture/AudioLevel.h"
#include "AudioCapture/MicrophoneStatus.h"
#include "AudioCapture/RecordingManifest.h"
#include "AudioCapture/RecordingStore.h"
#include "AudioCapture/TrackKind.h"
#include "Support/Clock.h"

#include <QDateTime>
#include <QObject>
#include <QUuid>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace audiocapture {

class PulseCapture;

// One capture session: the meeting audio (the monitor of the default output) and the microphone
// (the default input), each as 16 kHz signed 16-bit mono into its own CAF file in the session's
// folder, with the manifest "session.json" beside them.
//
// Threads: the object lives on the thread that made it (the GUI thread); capture runs on the
// capture connection's own thread, writing and syncing the files on a thread of the session's own.
// The callbacks may be called on either and must return quickly; they must not call back into the
// session.
//
// What the track files hold is synced to the disk every `syncInterval` while recording, and
// before stop() says finished; a track file's failure is told only after what it holds was
// synced, so that what it says is kept is on the disk.
//
// A capture gap (the sound server restarted, the device went away) is bridged: the session tries
// again every `retryInterval` on its clock, fills the time it lost (up to the new stream's first
// frame, which a server just up may deliver only after a while) with silence so the track keeps
// its place on the time line, and reports it through `gap` (the silence is not passed to `samples`
// or `level`). The loss and the return are told through `presence`.
//
// A stream that stops delivering for a while without going away (its source suspended, the stream
// moved to another output's monitor or another microphone) is placed by the clock again when it
// delivers: the time it missed is silence on the track, reported through `gap`.
//
// A track file that stops taking audio (a full disk) keeps what it holds; the track goes on being
// captured (levels and samples still come), tries the file again every `retryInterval` on the
// clock and, once it takes audio again, fills the time it could not keep with silence. Both are
// told through `stored`.
//
// Each track's start offset (where its capture began: its first frame, not the first buffer's
// arrival) goes into the saved manifest as soon as its first buffer came, so that a session a
// crash ended keeps its tracks in line.
class RecordingSession : public QObject {
    Q_OBJECT

public:
    // What went away: the track's device, or the sound server (and with it both tracks).
    enum class Loss { device, server };

    struct Callbacks {
        std::function<void(TrackKind, const AudioLevel&)> level;               // per buffer
        std::function<void(TrackKind, std::span<const std::int16_t>)> samples; // per buffer, 16 kHz mono
        std::function<void(TrackKind, const QString&)> event;                  // a notice about the track
        std::function<void(TrackKind, double at, double length)> gap;          // seconds
        std::function<void(const MicrophoneStatus&)> microphone;
        // The track's file stopped taking audio (with the reason), or takes it again (none).
        std::function<void(TrackKind, const std::optional<AudioCaptureError>&)> stored;
        // The track's source went away (what went), or records again (none).
        std::function<void(TrackKind, std::optional<Loss>)> presence;
        // Where the track's first frame lies on the session's clock, however late it was handed
        // on: with the first buffer, and again when a buffer of the first seconds shows it lay
        // earlier. Before that buffer's `samples`.
        std::function<void(TrackKind, const QDateTime& at)> started;
        // A save of the manifest while recording failed (with the reason; tried again after
        // manifestRetryFirst, the pause doubling up to manifestRetryLongest), or it is saved
        // again (none). Once per change.
        std::function<void(const std::optional<AudioCaptureError>&)> manifest;
    };

    static constexpr std::chrono::milliseconds retryInterval{1000};
    // At most this much of a recording a power cut can take (real time, not the session's clock).
    static constexpr std::chrono::milliseconds syncInterval{2000};
    // How often the file thread writes what the capture thread handed on.
    static constexpr std::chrono::milliseconds writeInterval{250};
    // A stream whose data stopped for a while (source suspended, stream moved) and runs this much
    // behind the clock when it delivers again gets the difference as silence and a gap.
    static constexpr std::chrono::milliseconds realignMinimum{250};
    // How long after its first buffer a track's first frame is still placed.
    static constexpr std::chrono::milliseconds placingTime{3000};
    static constexpr std::chrono::milliseconds manifestRetryFirst{1000};
    static constexpr std::chrono::milliseconds manifestRetryLongest{30'000};

    // A new session under the store with the manifest in state recording, started at `now`;
    // nothing is captured or written yet.
    RecordingSession(RecordingStore store, Callbacks callbacks, const QUuid& id, std::optional<QUuid> partOf,
                     const QDateTime& now, support::Clock& clock = support::Clock::system(),
                     QObject* parent = nullptr);
    ~RecordingSession() override; // a running session is stopped first

    QUuid id() const { return manifest_.id; }
    RecordingManifest manifest() const { return manifest_; }
    // The tracks that do not record, with the reason.
    const std::map<TrackKind, AudioCaptureError>& failures() const { return failures_; }

    // Saves the manifest (its failure is thrown at once and nothing is captured), starts the
    // meeting audio, asks for microphone access and starts the microphone. A track that cannot
    // start goes into failures(). When neither starts, the session's folder is removed again and
    // AudioCaptureError(noTrackRecords) is thrown. Waits for the sound server's answers (a local
    // socket; at most a few seconds when it hangs). A second call does nothing.
    void start();

    // Stops both tracks, finishes their files (frame counts and start offsets into the manifest; a
    // track without a file is left out), sets endedAt to the time of the call (where a track away
    // is padded to, however long the files take to finish) and the state finished, saves and
    // returns the manifest. A failing save is reported through `event` and the manifest still
    // returned (manifestSaved() then says false). Later calls return the same manifest.
    RecordingManifest stop();
    // Whether the manifest on disk is the one stop() returned.
    bool manifestSaved() const { return manifestSaved_; }

    // For each track that got its first buffer and whose source is present: seconds from its first
    // frame to `now` minus the frames recorded / 16000, the silence owed for a gap or for audio a
    // full disk did not take counted as recorded.
    std::map<TrackKind, double> trackDrift(const QDateTime& now) const;

    // Back to the microphone left at the last automatic switch, when it is present again.
    void switchMicrophoneBack();

    // How microphone access is asked (MicrophoneSource::requestPermission unless replaced).
    void setMicrophonePermission(std::function<bool()> ask) { permission_ = std::move(ask); }

private:
    struct Recorder;
    struct Syncer;

    void startTrack(TrackKind kind);
    // Under the track's mutex: a new stream of the track was asked for now.
    void beginStream(Recorder& track);
    std::optional<QDateTime> firstFrameOf(TrackKind kind) const;
    void onSamples(TrackKind kind, std::span<const std::int16_t> samples);
    void onLost(TrackKind kind);
    // Puts the track's start offset into the saved manifest once its first buffer came.
    void noteStart(TrackKind kind);
    // Saves the manifest while recording; a failure is said once and tried again on the clock.
    void saveRecording();
    void retry();
    void scheduleRetry();
    Recorder& recorder(TrackKind kind) const;
    // What the capture thread hands the file thread: silence, then samples.
    struct Chunk {
        std::int64_t silence = 0;
        std::vector<std::int16_t> samples;
    };
    // The file thread: writes what the capture thread handed on, syncs every syncInterval, and
    // tells a file's failure or recovery once what it holds is synced.
    void runSyncer();
    void writeTrack(TrackKind kind, const std::vector<Chunk>& chunks, bool sync);
    // Writes what is left and ends the file thread.
    void stopSyncer();

    RecordingStore store_;
    Callbacks callbacks_;
    support::Clock& clock_;
    std::function<bool()> permission_;
    RecordingManifest manifest_;
    std::map<TrackKind, AudioCaptureError> failures_;
    std::unique_ptr<Recorder> recorders_[2];
    std::unique_ptr<Syncer> syncer_;
    std::unique_ptr<PulseCapture> capture_;
    std::unique_ptr<support::TimerHandle> retry_;
    std::unique_ptr<support::TimerHandle> manifestRetry_;
    std::chrono::milliseconds manifestPause_ = manifestRetryFirst;
    bool manifestFailing_ = false; // a failed save was said and not yet its success
    bool started_ = false;
    bool stopped_ = false;
    bool manifestSaved_ = false;
};

} // namespace audiocapture
