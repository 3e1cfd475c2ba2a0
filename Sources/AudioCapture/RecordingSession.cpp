#include "RecordingSession.h"

#include "CAFWriter.h"
#include "MicrophoneSource.h"
#include "PulseCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMetaObject>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace audiocapture {

namespace {
int slot(TrackKind kind) {
    return kind == TrackKind::mic ? 0 : 1;
}
} // namespace

// One track's file and counters. The capture thread appends; the session's thread reads the
// counters, bridges gaps and finishes, all under `mutex`.
struct RecordingSession::Recorder {
    explicit Recorder(TrackKind kind) : kind(kind) {}

    const TrackKind kind;
    mutable std::mutex mutex;
    std::unique_ptr<CAFWriter> writer;
    std::optional<std::int64_t> finishedFrames;
    std::optional<QDateTime> firstBufferAt;
    // Where the track's first frame was captured. A stream does not always hand on its first
    // frames at once (a server just up delivers only after a while; a held-up capture thread
    // gets the backlog late): each buffer of the stream's first seconds, as it arrives, says its
    // first frame was captured no later than its arrival less everything the stream delivered,
    // and never before the stream was asked for.
    std::optional<QDateTime> firstFrameAt;
    QDateTime streamFrom;          // when the current stream was asked for
    std::int64_t streamFrames = 0; // frames the current stream delivered
    bool placing = false;          // the current stream's first frame is still being placed
    QDateTime placeUntil;
    // A track back after a loss: its bridged silence reaches to here and, once the new stream's
    // first frame is placed, on to that frame.
    std::optional<QDateTime> bridgedTo;
    std::int64_t bridgedAt = 0; // the frame at which that silence ends
    std::int64_t frames = 0;         // handed to the file thread, silence included
    std::int64_t pendingSilence = 0; // goes before the next buffer after a gap
    // The stream delivers nothing for now (its source is suspended): no clock running slow.
    bool held = false;
    // Its data may have a hole before the next buffer: that buffer is placed by the clock.
    bool realign = false;

    // The session's thread only.
    bool lost = false;
    QDateTime lostAt;
    std::int64_t framesAtLoss = 0;
};

// The track files are written and synced on a thread of their own: a write or an fdatasync may
// wait long for a busy disk (a write for the journal a sync commits), and the capture thread never
// waits for either.
struct RecordingSession::Syncer {
    // One track's file as the file thread sees it (that thread only, and stop() after it ended).
    struct File {
        std::int64_t owed = 0;    // silence for what the file did not take, written before the next
        bool writeFailed = false; // the file takes no audio; tried again from retryAt on
        QDateTime retryAt;
        bool syncFailing = false; // a failed sync was told
    };

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    std::vector<Chunk> queues[2];
    File files[2];
    std::thread thread;
};

RecordingSession::RecordingSession(RecordingStore store, Callbacks callbacks, const QUuid& id,
                                   std::optional<QUuid> partOf, const QDateTime& now, support::Clock& clock,
                                   QObject* parent)
    : QObject(parent), store_(std::move(store)), callbacks_(std::move(callbacks)), clock_(clock),
      permission_(&MicrophoneSource::requestPermission) {
    manifest_.id = id;
    manifest_.startedAt = now.toUTC();
    manifest_.state = RecordingManifest::State::recording;
    manifest_.partOf = partOf;
    for (TrackKind kind : allTrackKinds) {
        manifest_.tracks.append({kind, toString(kind) + QStringLiteral(".caf"), std::nullopt, std::nullopt});
        recorders_[slot(kind)] = std::make_unique<Recorder>(kind);
    }
    // Buffers may come before start() has started the file thread: they wait in its queues.
    syncer_ = std::make_unique<Syncer>();
}

RecordingSession::~RecordingSession() {
    if (started_ && !stopped_) stop();
    capture_.reset();
    stopSyncer();
}

RecordingSession::Recorder& RecordingSession::recorder(TrackKind kind) const {
    return *recorders_[slot(kind)];
}

void RecordingSession::start() {
    if (started_) return;
    store_.save(manifest_);
    manifestSaved_ = true;
    started_ = true;

    PulseCapture::Events events;
    events.samples = [this](TrackKind kind, std::span<const std::int16_t> samples) {
        onSamples(kind, samples);
    };
    events.lost = [this](TrackKind kind) {
        QMetaObject::invokeMethod(
            this, [this, kind] { onLost(kind); }, Qt::QueuedConnection);
    };
    events.held = [this](TrackKind kind, bool held) {
        Recorder& track = recorder(kind);
        std::lock_guard lock(track.mutex);
        track.held = held;
        if (!held) track.realign = true;
    };
    events.microphone = [this](const MicrophoneStatus& status) {
        if (callbacks_.microphone) callbacks_.microphone(status);
    };
    capture_ = std::make_unique<PulseCapture>(std::move(events));

    std::optional<AudioCaptureError> unreachable;
    try {
        capture_->connect();
    } catch (const AudioCaptureError& error) {
        unreachable = error;
    }
    for (TrackKind kind : {TrackKind::system, TrackKind::mic}) {
        if (unreachable) {
            failures_.emplace(kind, *unreachable);
            continue;
        }
        if (kind == TrackKind::mic && !(permission_ && permission_())) {
            failures_.emplace(kind, AudioCaptureError(AudioCaptureError::Kind::permissionDenied));
            continue;
        }
        try {
            startTrack(kind);
        } catch (const AudioCaptureError& error) {
            failures_.emplace(kind, error);
        }
    }

    if (failures_.size() == allTrackKinds.size()) {
        capture_.reset();
        stopped_ = true;
        manifest_.endedAt = clock_.now();
        manifest_.state = RecordingManifest::State::finished;
        // Nothing was recorded: no folder stays behind for the next start to take for a meeting.
        QDir(store_.folder(manifest_.id)).removeRecursively();
        manifestSaved_ = false;
        throw AudioCaptureError(AudioCaptureError::Kind::noTrackRecords);
    }
    syncer_->thread = std::thread([this] { runSyncer(); });
}

void RecordingSession::runSyncer() {
    Syncer& syncer = *syncer_;
    auto lastSync = std::chrono::steady_clock::now();
    std::unique_lock lock(syncer.mutex);
    for (;;) {
        syncer.wake.wait_for(lock, writeInterval, [&] { return syncer.stopping; });
        const bool last = syncer.stopping;
        std::vector<Chunk> chunks[2];
        for (int i = 0; i < 2; ++i)
            chunks[i] = std::exchange(syncer.queues[i], {});
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        const bool due = last || now - lastSync >= syncInterval;
        if (due) lastSync = now;
        for (TrackKind kind : allTrackKinds)
            writeTrack(kind, chunks[slot(kind)], due);
        lock.lock();
        if (last && syncer.queues[0].empty() && syncer.queues[1].empty()) return;
    }
}

void RecordingSession::writeTrack(TrackKind kind, const std::vector<Chunk>& chunks, bool sync) {
    Syncer::File& file = syncer_->files[slot(kind)];
    Recorder& track = recorder(kind);
    CAFWriter* writer = nullptr;
    {
        std::lock_guard lock(track.mutex);
        writer = track.writer.get();
    }
    // Writers stay until stop() has ended this thread.
    if (!writer) return;
    std::optional<std::optional<AudioCaptureError>> report; // a failure, or the file taking audio again
    for (const Chunk& chunk : chunks) {
        const auto count = static_cast<std::int64_t>(chunk.samples.size());
        file.owed += chunk.silence;
        // A failed file is only tried again once a while: the time is read only then.
        if (file.writeFailed && clock_.now() < file.retryAt) {
            file.owed += count;
            continue;
        }
        try {
            if (file.owed > 0) {
                const std::int64_t before = writer->frames();
                try {
                    writer->appendSilence(file.owed);
                } catch (const AudioCaptureError&) {
                    file.owed -= writer->frames() - before;
                    throw;
                }
                file.owed = 0;
            }
            writer->append(chunk.samples);
            if (std::exchange(file.writeFailed, false)) report = std::optional<AudioCaptureError>();
        } catch (const AudioCaptureError& error) {
            // The buffer keeps its place on the time line as silence once the file takes audio again.
            file.owed += count;
            if (!std::exchange(file.writeFailed, true)) report = error;
            file.retryAt = clock_.now().addMSecs(retryInterval.count());
        }
    }
    // What a report says is kept must be on the disk first.
    if (sync || report) {
        try {
            writer->sync();
            file.syncFailing = false;
        } catch (const AudioCaptureError& error) {
            if (!std::exchange(file.syncFailing, true) && callbacks_.event)
                callbacks_.event(kind, error.description());
        }
    }
    if (report && callbacks_.stored) callbacks_.stored(kind, *report);
}

void RecordingSession::stopSyncer() {
    if (!syncer_ || !syncer_->thread.joinable()) return;
    {
        std::lock_guard lock(syncer_->mutex);
        syncer_->stopping = true;
    }
    syncer_->wake.notify_one();
    syncer_->thread.join();
}

void RecordingSession::startTrack(TrackKind kind) {
    Recorder& track = recorder(kind);
    const QString path = store_.fileURL(manifest_.id, kind);
    {
        std::lock_guard lock(track.mutex);
        track.writer = std::make_unique<CAFWriter>(path);
        beginStream(track);
    }
    try {
        capture_->startTrack(kind);
    } catch (...) {
        std::lock_guard lock(track.mutex);
        track.writer.reset();
        QFile::remove(path);
        throw;
    }
}

void RecordingSession::beginStream(Recorder& track) {
    track.streamFrom = clock_.now();
    track.streamFrames = 0;
    track.placing = true;
}

void RecordingSession::onSamples(TrackKind kind, std::span<const std::int16_t> samples) {
    Recorder& track = recorder(kind);
    bool first = false;
    bool placed = false;
    std::optional<std::pair<double, double>> bridged; // more silence after a loss: at, length
    {
        std::lock_guard lock(track.mutex);
        if (!track.writer) return;
        const auto count = static_cast<std::int64_t>(samples.size());
        // Only a stream's first seconds need the time.
        if (track.placing) {
            const QDateTime now = clock_.now();
            track.streamFrames += count;
            QDateTime captured = now.addMSecs(-track.streamFrames * 1000 / CAFWriter::sampleRate);
            if (captured < track.streamFrom) captured = track.streamFrom;
            // A track lost before its first buffer has nothing to bridge from: its first frame
            // is placed where it comes.
            if (track.bridgedTo && !track.firstBufferAt) {
                track.bridgedTo.reset();
                track.pendingSilence = 0;
            }
            if (track.bridgedTo) {
                track.realign = false;
                // Back after a loss: the silence runs on to the new stream's first frame, before it.
                const qint64 more = std::max<qint64>(0, track.bridgedTo->msecsTo(captured));
                track.bridgedTo.reset();
                track.placing = false;
                if (more > 0) {
                    const std::int64_t silence = more * CAFWriter::sampleRate / 1000;
                    track.pendingSilence += silence;
                    bridged = {static_cast<double>(track.bridgedAt) / CAFWriter::sampleRate,
                               static_cast<double>(silence) / CAFWriter::sampleRate};
                }
            } else {
                if (!track.firstBufferAt) {
                    track.firstBufferAt = now;
                    track.placeUntil = now.addMSecs(placingTime.count());
                    first = true;
                }
                if (!track.firstFrameAt || captured.msecsTo(*track.firstFrameAt) >= 20) {
                    placed = !first;
                    track.firstFrameAt = captured;
                }
                if (now >= track.placeUntil) track.placing = false;
            }
        }
        if (track.held || track.realign) {
            track.held = false;
            track.realign = false;
            if (track.firstFrameAt) {
                // A hole ends the placing: what comes after it says nothing about the first frame.
                track.placing = false;
                // Where this buffer's first frame lies on the clock, against where the track is:
                // what the source did not deliver meanwhile is silence on the track.
                const std::int64_t due =
                    track.firstFrameAt->msecsTo(clock_.now()) * (CAFWriter::sampleRate / 1000) - count;
                const std::int64_t at = track.frames + track.pendingSilence;
                if (due - at >= realignMinimum.count() * (CAFWriter::sampleRate / 1000)) {
                    track.pendingSilence += due - at;
                    bridged = {static_cast<double>(at) / CAFWriter::sampleRate,
                               static_cast<double>(due - at) / CAFWriter::sampleRate};
                }
            }
        }
        {
            std::lock_guard queueLock(syncer_->mutex);
            syncer_->queues[slot(kind)].push_back({track.pendingSilence, {samples.begin(), samples.end()}});
        }
        track.frames += track.pendingSilence + count;
        track.pendingSilence = 0;
    }
    if (first || placed) {
        if (callbacks_.started) callbacks_.started(kind, *firstFrameOf(kind));
        QMetaObject::invokeMethod(
            this, [this, kind] { noteStart(kind); }, Qt::QueuedConnection);
    }
    if (bridged && callbacks_.gap) callbacks_.gap(kind, bridged->first, bridged->second);
    if (callbacks_.level) callbacks_.level(kind, AudioLevel::measure(samples));
    if (callbacks_.samples) callbacks_.samples(kind, samples);
}

void RecordingSession::noteStart(TrackKind kind) {
    if (stopped_) return;
    std::optional<QDateTime> firstAt;
    {
        Recorder& track = recorder(kind);
        std::lock_guard lock(track.mutex);
        firstAt = track.firstFrameAt;
    }
    if (!firstAt) return;
    const qint64 offset = std::max<qint64>(0, manifest_.startedAt.msecsTo(*firstAt));
    bool changed = false;
    for (RecordingManifest::Track& entry : manifest_.tracks)
        if (entry.kind == kind && entry.startOffsetMs != offset) {
            entry.startOffsetMs = offset;
            changed = true;
        }
    // A backlog moves the first frame earlier with each of its buffers: one save for them all.
    if (!changed && manifestSaved_) return;
    // A planned try saves what the manifest then holds; trying now would only lengthen its pause.
    if (manifestRetry_) return;
    saveRecording();
}

void RecordingSession::saveRecording() {
    if (stopped_) return;
    manifestRetry_.reset();
    try {
        store_.save(manifest_);
    } catch (const AudioCaptureError& error) {
        manifestSaved_ = false;
        if (!std::exchange(manifestFailing_, true) && callbacks_.manifest) callbacks_.manifest(error);
        // Without it a kill would leave the tracks without their offsets.
        manifestRetry_ = clock_.schedule(manifestPause_, this, [this] {
            manifestRetry_.reset();
            saveRecording();
        });
        manifestPause_ = std::min(manifestPause_ * 2, manifestRetryLongest);
        return;
    }
    manifestSaved_ = true;
    manifestPause_ = manifestRetryFirst;
    if (std::exchange(manifestFailing_, false) && callbacks_.manifest) callbacks_.manifest(std::nullopt);
}

void RecordingSession::onLost(TrackKind kind) {
    Recorder& track = recorder(kind);
    if (stopped_ || track.lost) return;
    std::optional<QDateTime> bridgedTo;
    {
        std::lock_guard lock(track.mutex);
        if (!track.writer) return;
        track.framesAtLoss = track.frames + track.pendingSilence;
        // Lost again before the new stream's first buffer: the time since the last bridge ended
        // is lost too.
        if (track.firstBufferAt) bridgedTo = std::exchange(track.bridgedTo, std::nullopt);
        track.held = false;
        track.realign = false;
    }
    track.lost = true;
    track.lostAt = bridgedTo ? *bridgedTo : clock_.now();
    const Loss loss = capture_ && capture_->isConnected() ? Loss::device : Loss::server;
    if (callbacks_.presence) callbacks_.presence(kind, loss);
    scheduleRetry();
}

void RecordingSession::scheduleRetry() {
    if (retry_ || stopped_) return;
    retry_ = clock_.schedule(retryInterval, this, [this] {
        retry_.reset();
        retry();
    });
}

void RecordingSession::retry() {
    if (stopped_) return;
    if (!capture_->isConnected()) {
        try {
            capture_->connect();
        } catch (const AudioCaptureError&) {
            scheduleRetry();
            return;
        }
    }
    for (TrackKind kind : allTrackKinds) {
        Recorder& track = recorder(kind);
        if (!track.lost) continue;
        const double length = std::max<qint64>(0, track.lostAt.msecsTo(clock_.now())) / 1000.0;
        const auto silence = static_cast<std::int64_t>(std::llround(length * CAFWriter::sampleRate));
        {
            std::lock_guard lock(track.mutex);
            track.pendingSilence += silence;
            beginStream(track);
            track.bridgedTo = track.streamFrom;
            track.bridgedAt = track.framesAtLoss + silence;
        }
        try {
            capture_->startTrack(kind);
        } catch (const AudioCaptureError&) {
            std::lock_guard lock(track.mutex);
            track.pendingSilence -= silence;
            track.bridgedTo.reset();
            track.placing = false;
            scheduleRetry();
            continue;
        }
        track.lost = false;
        if (callbacks_.gap)
            callbacks_.gap(kind, static_cast<double>(track.framesAtLoss) / CAFWriter::sampleRate, length);
        if (callbacks_.presence) callbacks_.presence(kind, std::nullopt);
    }
}

RecordingManifest RecordingSession::stop() {
    if (!started_ || stopped_) return manifest_;
    stopped_ = true;
    retry_.reset();
    manifestRetry_.reset();
    if (capture_) capture_->stop();
    // A track away or suspended at the stop ends with the meeting all the same: the time since it
    // last delivered is silence and a gap.
    const QDateTime now = clock_.now();
    for (TrackKind kind : allTrackKinds) {
        Recorder& track = recorder(kind);
        std::optional<std::pair<std::int64_t, std::int64_t>> owed; // at, length in frames
        {
            std::lock_guard lock(track.mutex);
            if (!track.writer || !track.firstFrameAt) continue;
            const std::int64_t at = track.frames + track.pendingSilence;
            if (track.lost) {
                const std::int64_t length =
                    std::max<qint64>(0, track.lostAt.msecsTo(now)) * (CAFWriter::sampleRate / 1000);
                if (length > 0) owed = {track.framesAtLoss, length};
            } else if (track.held) {
                const std::int64_t due = track.firstFrameAt->msecsTo(now) * (CAFWriter::sampleRate / 1000);
                if (due - at >= realignMinimum.count() * (CAFWriter::sampleRate / 1000)) owed = {at, due - at};
            }
            if (owed) track.pendingSilence += owed->second;
        }
        if (owed && callbacks_.gap)
            callbacks_.gap(kind, static_cast<double>(owed->first) / CAFWriter::sampleRate,
                           static_cast<double>(owed->second) / CAFWriter::sampleRate);
    }
    // Its last reports are told; the files are synced again as they are finished.
    stopSyncer();

    QList<RecordingManifest::Track> tracks;
    std::optional<TrackKind> firstTrack;
    for (RecordingManifest::Track entry : manifest_.tracks) {
        Recorder& track = recorder(entry.kind);
        std::lock_guard lock(track.mutex);
        if (!track.writer) continue;
        const Syncer::File file = syncer_ ? syncer_->files[slot(entry.kind)] : Syncer::File{};
        try {
            const std::int64_t owed = file.owed + track.pendingSilence;
            if (owed > 0) track.writer->appendSilence(owed);
            track.pendingSilence = 0;
            entry.frames = track.writer->finish();
        } catch (const AudioCaptureError& error) {
            entry.frames = track.writer->frames();
            // A full disk was told when the file first failed.
            if (callbacks_.event && !file.writeFailed) callbacks_.event(entry.kind, error.description());
            try {
                entry.frames = track.writer->finish();
            } catch (const AudioCaptureError&) {
            }
        }
        track.frames = *entry.frames;
        entry.startOffsetMs =
            track.firstFrameAt ? std::max<qint64>(0, manifest_.startedAt.msecsTo(*track.firstFrameAt)) : 0;
        tracks.append(entry);
        if (!firstTrack) firstTrack = entry.kind;
    }
    manifest_.tracks = tracks;
    // Where the tracks away were made to end: finishing and syncing the files is no meeting time.
    manifest_.endedAt = now;
    manifest_.state = RecordingManifest::State::finished;
    try {
        store_.save(manifest_);
        manifestSaved_ = true;
        if (std::exchange(manifestFailing_, false) && callbacks_.manifest) callbacks_.manifest(std::nullopt);
    } catch (const AudioCaptureError& error) {
        manifestSaved_ = false;
        if (callbacks_.event)
            callbacks_.event(firstTrack.value_or(TrackKind::mic),
                             QCoreApplication::translate(
                                 "audiocapture", "Aufnahme-Infos konnten nicht gespeichert werden: %1")
                                 .arg(error.description()));
    }
    return manifest_;
}

std::map<TrackKind, double> RecordingSession::trackDrift(const QDateTime& now) const {
    std::map<TrackKind, double> drift;
    for (TrackKind kind : allTrackKinds) {
        Recorder& track = recorder(kind);
        // A source that went away or is suspended is no clock running slow; its time comes back
        // as silence.
        if (track.lost) continue;
        std::lock_guard lock(track.mutex);
        if (!track.firstFrameAt || track.held) continue;
        drift[kind] = static_cast<double>(track.firstFrameAt->msecsTo(now)) / 1000.0 -
                      static_cast<double>(track.frames + track.pendingSilence) / CAFWriter::sampleRate;
    }
    return drift;
}

std::optional<QDateTime> RecordingSession::firstFrameOf(TrackKind kind) const {
    Recorder& track = recorder(kind);
    std::lock_guard lock(track.mutex);
    return track.firstFrameAt;
}

void RecordingSession::switchMicrophoneBack() {
    if (capture_ && !stopped_) capture_->switchMicrophoneBack();
}

} // namespace audiocapture
