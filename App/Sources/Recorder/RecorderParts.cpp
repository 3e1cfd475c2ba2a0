#include "App/Sources/Recorder/RecorderParts.h"

#include <QCoreApplication>
#include <algorithm>

namespace app {

QString recorderText(const char* german) {
    return QCoreApplication::translate("RecorderController", german);
}

QString trackLabel(TrackKind track) {
    return track == TrackKind::mic ? QCoreApplication::translate("RecorderController", "Mikrofon")
                                   : QCoreApplication::translate("RecorderController", "Meeting-Ton");
}

void TrackOffsets::noteFirstSamples(TrackKind track, std::int64_t count, const QDateTime& now) {
    std::lock_guard lock(mutex_);
    if (offsets_.contains(track) || !start_) return;
    const qint64 elapsed = start_->msecsTo(now);
    // 16 samples per millisecond at 16 kHz.
    const qint64 offset = elapsed - count / 16;
    offsets_[track] = offset > 0 ? offset : 0;
}

void TrackOffsets::setStart(const QDateTime& start) {
    std::lock_guard lock(mutex_);
    start_ = start;
}

qint64 TrackOffsets::offset(TrackKind track) const {
    std::lock_guard lock(mutex_);
    const auto it = offsets_.find(track);
    return it == offsets_.end() ? 0 : it->second;
}

bool LevelMailbox::put(TrackKind track, const audiocapture::AudioLevel& level) {
    std::lock_guard lock(mutex_);
    auto [entry, fresh] = waiting_.try_emplace(track, Waiting{level, level.rms});
    if (!fresh) {
        entry->second.latest = level;
        entry->second.loudestRms = std::max(entry->second.loudestRms, level.rms);
    }
    return !std::exchange(asked_, true);
}

std::map<TrackKind, LevelMailbox::Waiting> LevelMailbox::collect() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) asked_ = false;
    return std::exchange(waiting_, {});
}

void TranscriberRouter::replace(Map map) {
    Map old;
    {
        std::lock_guard lock(mutex_);
        old = std::exchange(map_, std::move(map));
    }
    // `old` lets go of the former transcribers outside the lock.
}

void TranscriberRouter::send(std::span<const std::int16_t> samples, TrackKind track) {
    std::shared_ptr<RoutedTranscriber> target;
    {
        std::lock_guard lock(mutex_);
        const auto it = map_.find(track);
        if (it != map_.end()) target = it->second;
    }
    if (!target) return;
    target->samples.fetch_add(static_cast<std::int64_t>(samples.size()), std::memory_order_relaxed);
    target->transcriber->send(samples);
}

} // namespace app
