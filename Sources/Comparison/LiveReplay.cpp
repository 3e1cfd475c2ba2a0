/*
 * Sends recorded tracks in timed chunks to one transcriber per track and condenses what comes back
 * into a LiveRun. begin() makes, connects and starts the transcribers; sendChunks() then
 * alternates with waitUntil() timers until the audio is out, and finishAll() leads through
 * maybeCollect() and collect() to complete(). Engine events are only logged during the run, per
 * track kind, and collect() evaluates the logs at the end. The run's work happens on the thread
 * that called run(); cancel() may come from another and reaches it through an atomic flag and a
 * queued call.
 */
#include "LiveReplay.h"

#include "LiveTranscription/LiveTranscript.h"

#include <QCoreApplication>
#include <QObject>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

namespace comparison {

using audiocapture::TrackKind;
using livetranscription::LiveConnectionStatus;
using livetranscription::LiveTranscriber;
using livetranscription::LiveTranscriptionEvent;
using livetranscription::TranscriptionProvider;
using namespace std::chrono;

namespace {

constexpr qint64 samplesPerMs = 16;

// Sample indices of absurd offsets or chunk lengths must not overflow; 128 bits hold any product
// of two 64-bit values.
using Wide = __int128;

// receiptMs is in replay time, the scale of the audio, not in elapsed real time.
struct ReceivedEvent {
    LiveTranscriptionEvent event;
    qint64 receiptMs;
};

class Replay final : public ReplayRun, public std::enable_shared_from_this<Replay> {
public:
    Replay(support::Clock& clock, double speed, qint64 chunkMs, milliseconds finishWait,
           TranscriptionProvider provider, std::vector<LiveReplay::Track> tracks,
           LiveReplay::Progress progress, LiveReplay::Completion completion)
        : clock_(clock), speed_(speed), chunkMs_(chunkMs), finishWait_(finishWait), provider_(provider),
          tracks_(std::move(tracks)), progress_(std::move(progress)), completion_(std::move(completion)),
          context_(new QObject) {}

    ~Replay() override { deleteContext(); }

    void begin(const LiveReplay::MakeTranscriber& makeTranscriber) {
        keepAlive_ = shared_from_this();
        duration_ = audioDuration();

        std::set<TrackKind> kinds;
        for (const auto& track : tracks_) {
            if (!kinds.insert(track.kind).second) {
                return endEarly(QCoreApplication::translate("comparison", "Die Spur „%1“ kommt zweimal vor.")
                                    .arg(audiocapture::toString(track.kind)));
            }
        }
        // All transcribers are made before one is started, so a missing one for the second track
        // leaves no engine running for the first.
        for (const auto& track : tracks_) {
            std::unique_ptr<LiveTranscriber> transcriber = makeTranscriber ? makeTranscriber(track.kind) : nullptr;
            if (!transcriber) {
                transcribers_.clear(); // never started, so never finished either
                return endEarly(QCoreApplication::translate("comparison", "Kein API-Key für %1.")
                                    .arg(livetranscription::displayName(provider_)));
            }
            transcribers_[track.kind] = std::move(transcriber);
        }

        t0_ = clock_.monotonic(); // after making, before starting: start-up time counts
        for (auto& [kind, transcriber] : transcribers_) {
            // A std::map never moves its elements, so the reference the lambda keeps stays valid
            // when another kind's log is added.
            auto& log = logs_[kind];
            QObject::connect(transcriber.get(), &LiveTranscriber::event, context_,
                             [this, &log](const LiveTranscriptionEvent& event) {
                                 log.push_back({event, receiptTime()});
                             });
            QObject::connect(transcriber.get(), &LiveTranscriber::ended, context_, [this] { maybeCollect(); });
        }
        for (auto& [kind, transcriber] : transcribers_) transcriber->start();
        sendChunks();
    }

    // The flag alone is enough while sendChunks() is looping; the queued call is for a run asleep
    // in a wait. The lock keeps context_ from being deleted between the test and the post.
    void cancel() override {
        cancelled_ = true;
        std::lock_guard lock(contextMutex_);
        if (!context_) return;
        // A wait in progress ends now; on the run's own thread, where everything else happens.
        QMetaObject::invokeMethod(
            context_,
            [weak = weak_from_this()] {
                // The weak pointer does not prolong the run. Without a wait in progress there is
                // nothing to wake, and a sendChunks() after the last chunk would call finishAll()
                // a second time.
                if (const auto self = weak.lock(); self && self->wait_) {
                    self->wait_.reset();
                    self->sendChunks();
                }
            },
            Qt::QueuedConnection);
    }

private:
    qint64 audioDuration() const {
        if (tracks_.empty()) return 0;
        // 32,000 samples at offset 500 end at 32000 / 16 + 500 = 2500 ms. A negative result is
        // possible, and sendChunks() then sends nothing.
        qint64 longest = std::numeric_limits<qint64>::min();
        for (const auto& track : tracks_)
            longest = std::max(longest, qint64(track.samples.size()) / samplesPerMs + track.offsetMs);
        return longest;
    }

    qint64 receiptTime() const {
        const double elapsedMs = duration<double, std::milli>(clock_.monotonic() - t0_).count();
        return qint64(std::trunc(elapsedMs * speed_));
    }

    // One pass of the paced loop: sends every chunk that is due, then waits for the next deadline.
    void sendChunks() {
        while (position_ < duration_) {
            sendChunkAt(position_);
            position_ = qint64(std::min<Wide>(Wide(position_) + chunkMs_, std::numeric_limits<qint64>::max()));
            // The last chunk may reach past the end: with 250 ms of audio and 100 ms chunks, the
            // positions 100, 200 and 300 report 0.4, 0.8 and 1.0.
            if (progress_) progress_(std::min(double(position_) / double(duration_), 1.0));
            // Counted from t0_ and not from the previous chunk, so late timers do not add up. At
            // speed 4, position 100 is due 25 ms after t0_.
            const nanoseconds deadline = t0_ + milliseconds(qint64(std::trunc(double(position_) / speed_)));
            if (cancelled_) continue;
            if (waitUntil(deadline)) return;
        }
        finishAll();
    }

    void sendChunkAt(qint64 position) {
        for (const auto& track : tracks_) {
            const auto found = transcribers_.find(track.kind);
            if (found == transcribers_.end()) continue;
            const Wide count = Wide(track.samples.size());
            // The range is relative to the track and may begin below 0 or end beyond its samples.
            // With 100 ms chunks and offset 30, position 0 gives -480 to 1120, so samples 0 to
            // 1119 go out; with offset -30 it starts at 480, and the first 30 ms are never sent.
            const Wide first = (Wide(position) - track.offsetMs) * samplesPerMs;
            const Wide end = first + Wide(chunkMs_) * samplesPerMs;
            if (end < 1 || first >= count) continue;
            const auto from = size_t(std::max<Wide>(first, 0));
            const auto to = size_t(std::min(end, count));
            if (from >= to) continue;
            // A span: the engine copies what it queues, so the replay copies nothing.
            found->second->send(std::span<const std::int16_t>(track.samples.data() + from, to - from));
        }
    }

    // False when the deadline has passed already (the loop goes on at once).
    bool waitUntil(nanoseconds deadline) {
        const nanoseconds remaining = deadline - clock_.monotonic();
        if (remaining <= nanoseconds::zero()) return false;
        wait_ = clock_.schedule(ceil<milliseconds>(remaining), context_, [this, deadline] {
            wait_.reset();
            // The timer may run on another clock's idea of time; never go on before the deadline.
            if (!cancelled_ && waitUntil(deadline)) return;
            sendChunks();
        });
        return true;
    }

    void finishAll() {
        const milliseconds wait = cancelled_ ? milliseconds(0) : finishWait_;
        for (auto& [kind, transcriber] : transcribers_) transcriber->finish(wait);
        // Set only after the loop: an engine may end inside finish(), and collecting then would
        // clear transcribers_ during the iteration. The call below catches such engines, and also
        // a run without tracks, which completes at once.
        finishing_ = true;
        maybeCollect();
    }

    void maybeCollect() {
        // An engine that ends while audio is still being sent does not trigger collection;
        // hasEnded() finds it later. collected_ prevents a second completion.
        if (!finishing_ || collected_) return;
        for (const auto& [kind, transcriber] : transcribers_)
            if (!transcriber->hasEnded()) return;
        collected_ = true;
        complete(collect());
    }

    LiveRun collect() const {
        std::map<TrackKind, qint64> offsets;
        for (const auto& track : tracks_) offsets[track.kind] = track.offsetMs;
        livetranscription::LiveTranscript transcript;
        LiveRun run;
        run.provider = provider_;
        run.audioDurationMs = duration_;
        // Logs are taken kind by kind, so latencies are grouped by track rather than ordered by
        // arrival, and a failure text from the later log replaces an earlier one.
        for (const auto& [kind, log] : logs_) {
            const auto offset = offsets.find(kind);
            const qint64 off = offset == offsets.end() ? 0 : offset->second;
            for (const ReceivedEvent& received : log) {
                if (const auto* final = std::get_if<livetranscription::FinalSegment>(&received.event)) {
                    // A segment ending at 2000 ms on a track with offset 500, received at 3100,
                    // was 600 ms late. A final received before its own end time counts as 0.
                    const Wide latency = Wide(received.receiptMs) - (Wide(final->segment.endMs) + off);
                    run.finalLatenciesMs.push_back(qint64(std::clamp<Wide>(latency, 0, std::numeric_limits<qint64>::max())));
                } else if (const auto* status = std::get_if<livetranscription::StatusChange>(&received.event)) {
                    if (status->status.kind == LiveConnectionStatus::Kind::reconnecting) ++run.reconnects;
                    if (status->status.kind == LiveConnectionStatus::Kind::failed) run.failure = status->status.text;
                } else if (const auto* gap = std::get_if<livetranscription::TranscriptGap>(&received.event)) {
                    run.gapMs += gap->endMs - gap->startMs;
                }
                transcript.apply(received.event, kind, off);
            }
        }
        run.segments = transcript.visible();
        return run;
    }

    void endEarly(const QString& failure) {
        LiveRun run;
        run.provider = provider_;
        run.audioDurationMs = duration_;
        run.failure = failure;
        complete(std::move(run));
    }

    void complete(LiveRun run) {
        wait_.reset();
        // Their signals may be on the stack right now: let the event loop delete them.
        for (auto& [kind, transcriber] : transcribers_) {
            transcriber->disconnect(context_);
            transcriber.release()->deleteLater();
        }
        transcribers_.clear();
        // Always from the event loop, never inside run() or an engine's signal.
        QMetaObject::invokeMethod(
            context_,
            [self = std::move(keepAlive_), run = std::move(run)] {
                // Moved out so that whatever the callback holds is released after this call, even
                // if the caller keeps the handle.
                const auto completion = std::move(self->completion_);
                if (completion) completion(run);
                self->deleteContextLater();
            },
            Qt::QueuedConnection);
    }

    void deleteContextLater() {
        std::lock_guard lock(contextMutex_);
        if (context_) context_->deleteLater();
        context_ = nullptr;
    }

    void deleteContext() {
        std::lock_guard lock(contextMutex_);
        delete context_;
        context_ = nullptr;
    }

    support::Clock& clock_;
    const double speed_;
    const qint64 chunkMs_;
    const milliseconds finishWait_;
    const TranscriptionProvider provider_;
    const std::vector<LiveReplay::Track> tracks_;
    const LiveReplay::Progress progress_;
    LiveReplay::Completion completion_;

    std::mutex contextMutex_;
    QObject* context_; // on the run's thread; the receiver of every signal and timer of the run
    // Set in begin() and moved into the queued completion call, so the run survives a dropped
    // handle and is released once that call is gone.
    std::shared_ptr<Replay> keepAlive_;
    std::atomic<bool> cancelled_ = false;

    qint64 duration_ = 0;
    std::map<TrackKind, std::unique_ptr<LiveTranscriber>> transcribers_; // iteration: mic, system
    std::map<TrackKind, std::vector<ReceivedEvent>> logs_;
    nanoseconds t0_{};
    qint64 position_ = 0;
    std::unique_ptr<support::TimerHandle> wait_;
    bool finishing_ = false;
    bool collected_ = false;
};

} // namespace

bool LiveReplay::setSpeed(double speed) {
    if (!std::isfinite(speed) || speed <= 0) return false;
    speed_ = speed;
    return true;
}

// With a chunk of 0 ms the position would never advance and the sending loop would not end.
bool LiveReplay::setChunkMs(qint64 chunkMs) {
    if (chunkMs <= 0) return false;
    chunkMs_ = chunkMs;
    return true;
}

std::shared_ptr<ReplayRun> LiveReplay::run(TranscriptionProvider provider, std::vector<Track> tracks,
                                           MakeTranscriber makeTranscriber, Progress progress,
                                           Completion completion) const {
    // The run copies the settings, so later setter calls do not touch it, but it refers to the
    // clock, which must outlive it. begin() calls shared_from_this() and so needs this owner
    // first.
    auto replay = std::make_shared<Replay>(*clock_, speed_, chunkMs_, finishWait, provider, std::move(tracks),
                                           std::move(progress), std::move(completion));
    replay->begin(makeTranscriber);
    return replay;
}

} // namespace comparison
