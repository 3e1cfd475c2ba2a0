#include "App/Sources/Recorder/RecorderController.h"

#include <cmath>

namespace app {

void RecorderController::levelsHandedOver() {
    if (!levelTimer_) collectLevels();
}

void RecorderController::collectLevels() {
    bool moved = false;
    for (const auto& [track, level] : levelMailbox_->collect()) {
        receive(level, track);
        moved = moved || level.moved;
    }
    // Back every levelInterval while the level moves; otherwise the next move asks again. On
    // time rather than early with another wake-up: a collection out of step with the capture's
    // buffers would now and then pass over a buffer's level, and the waveform with it.
    if (!moved)
        levelTimer_.reset();
    else if (!levelTimer_)
        levelTimer_ = clock_.repeat(levelInterval, this, [this] { collectLevels(); });
}

void RecorderController::receive(const LevelMailbox::Waiting& level, TrackKind track) {
    if (phase_.kind != PhaseKind::recording) return;
    levels_[track] = level.latest;
    if (level.moved) emit levelsChanged();
    // Sound anywhere since the last collection counts, not only in the latest buffer.
    if (track == TrackKind::system && level.loudestRms > -70.0f &&
        !defaults_->value(QStringLiteral("systemAudioConfirmed")).toBool()) {
        defaults_->setValue(QStringLiteral("systemAudioConfirmed"), true);
        defaults_->sync();
        emit meetingAudioConfirmed();
    }
    const auto monitor = silence_.find(track);
    if (monitor != silence_.end() && level.loudestRms > monitor->second.thresholdDB)
        monitor->second.lastSoundAt = std::max(monitor->second.lastSoundAt, clock_.now());
}

void RecorderController::receive(const audiocapture::MicrophoneStatus& status) {
    using Kind = audiocapture::MicrophoneStatus::Kind;
    switch (status.kind) {
    case Kind::running:
        if (microphoneNote_ && microphoneNote_->kind == MicrophoneNote::Kind::noSound)
            setMicrophoneNote(std::nullopt);
        break;
    case Kind::switched: {
        const MicrophoneNote note{MicrophoneNote::Kind::switched, status.device.value_or(QString())};
        setMicrophoneNote(note);
        // The notice goes after a while unless something else took its place.
        noticeTimers_.push_back(clock_.schedule(switchNoticeLifetime, this, [this, note] {
            if (microphoneNote_ == note) setMicrophoneNote(std::nullopt);
        }));
        break;
    }
    case Kind::previousAvailable:
        setMicrophoneNote(
            MicrophoneNote{MicrophoneNote::Kind::previousAvailable, status.device.value_or(QString())});
        break;
    case Kind::noSound:
        setMicrophoneNote(MicrophoneNote{MicrophoneNote::Kind::noSound, {}});
        break;
    }
}

void RecorderController::startTicker() {
    tick();
    // Up to half its period early when the main thread wakes anyway (for a frame of the
    // waveform): while the bars move, it then rarely needs a wake-up of its own.
    ticker_ = clock_.repeat(tickerPeriod, this, [this] { tick(); }, tickerPeriod / 2);
}

void RecorderController::tick() {
    now_ = clock_.now();
    emit nowChanged();
    // A steady level asks for no hand-over: its loudest waits for this round.
    collectLevels();
    std::set<TrackKind> silent;
    std::map<TrackKind, int> silentSeconds;
    for (const auto& [track, monitor] : silence_)
        if (!trackFailures_.contains(track) && !lostTracks_.contains(track) &&
            monitor.lastSoundAt.msecsTo(now_) > monitor.warnAfter * 1000.0) {
            silent.insert(track);
            silentSeconds[track] = static_cast<int>(monitor.lastSoundAt.msecsTo(now_) / 1000);
        }
    if (silent != silentTracks_ || silentSeconds != silentSeconds_) {
        silentTracks_ = std::move(silent);
        silentSeconds_ = std::move(silentSeconds);
        emit silentTracksChanged();
    }
    std::map<TrackKind, int> drifting;
    if (session_)
        for (const auto& [track, drift] : session_->trackDrift(now_))
            // A source that went away is said as such; its bridged time is no drift.
            if (std::abs(drift) > 3.0 && !lostTracks_.contains(track))
                drifting[track] = static_cast<int>(std::lround(drift));
    if (drifting != driftingTracks_) {
        driftingTracks_ = std::move(drifting);
        emit driftingTracksChanged();
    }
}

void RecorderController::switchMicrophoneBack() {
    if (session_) session_->switchMicrophoneBack();
    setMicrophoneNote(std::nullopt);
}

} // namespace app
