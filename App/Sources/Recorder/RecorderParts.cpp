#include "App/Sources/Recorder/RecorderParts.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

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
    noted_[track == TrackKind::mic ? 0 : 1].store(true, std::memory_order_release);
}

void TrackOffsets::noteCaptureStart(TrackKind track, const QDateTime& at) {
    std::lock_guard lock(mutex_);
    if (!start_) return;
    offsets_[track] = std::max<qint64>(0, start_->msecsTo(at));
    noted_[track == TrackKind::mic ? 0 : 1].store(true, std::memory_order_release);
}

bool TrackOffsets::waitsForFirstSamples(TrackKind track) const {
    return !noted_[track == TrackKind::mic ? 0 : 1].load(std::memory_order_acquire);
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

bool LevelMailbox::looksDifferent(float a, float b) {
    const float shownA = std::max(a, floorDB), shownB = std::max(b, floorDB);
    // Into or out of silence always shows: a waveform rests only on a level of exactly nothing.
    if ((shownA == floorDB) != (shownB == floorDB)) return true;
    return std::abs(shownA - shownB) >= stepDB;
}

bool LevelMailbox::put(TrackKind track, const audiocapture::AudioLevel& level) {
    std::lock_guard lock(mutex_);
    auto [entry, fresh] = waiting_.try_emplace(track, Waiting{level, level.rms, false});
    if (!fresh) {
        entry->second.latest = level;
        entry->second.loudestRms = std::max(entry->second.loudestRms, level.rms);
    }
    const auto taken = taken_.find(track);
    entry->second.moved = taken == taken_.end() || looksDifferent(level.rms, taken->second);
    if (asked_ || !(entry->second.moved || paused_)) return false;
    asked_ = true;
    paused_ = false;
    return true;
}

std::map<TrackKind, LevelMailbox::Waiting> LevelMailbox::collect() {
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) {
        asked_ = false;
        paused_ = true;
        return {};
    }
    bool moved = false;
    for (const auto& [track, waiting] : waiting_) {
        if (!waiting.moved) continue;
        taken_[track] = waiting.latest.rms;
        moved = true;
    }
    asked_ = moved;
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

qint64 RoutedTranscriber::startMs() const {
    const std::int64_t first = firstSample.load(std::memory_order_acquire);
    return first < 0 ? 0 : first / 16; // 16 samples per millisecond at 16 kHz
}

void TranscriberRouter::send(std::span<const std::int16_t> samples, TrackKind track) {
    std::shared_ptr<RoutedTranscriber> target;
    {
        std::lock_guard lock(mutex_);
        std::int64_t& position = position_[track];
        const auto it = map_.find(track);
        if (it != map_.end()) {
            target = it->second;
            std::int64_t unset = -1;
            target->firstSample.compare_exchange_strong(unset, position, std::memory_order_acq_rel);
        }
        position += static_cast<std::int64_t>(samples.size());
    }
    if (!target) return;
    target->samples.fetch_add(static_cast<std::int64_t>(samples.size()), std::memory_order_relaxed);
    target->transcriber->send(samples);
}

void RoutedTranscriber::noteBridge(std::int64_t at, std::int64_t length) {
    std::lock_guard lock(bridgesMutex_);
    bridges_.emplace_back(at, length);
}

qint64 RoutedTranscriber::bridgedBeforeMs(qint64 ms) const {
    std::lock_guard lock(bridgesMutex_);
    std::int64_t before = 0;
    for (const auto& [at, length] : bridges_)
        if (at / 16 <= ms) before += length;
    return before / 16;
}

void TranscriberRouter::bridge(TrackKind track, std::int64_t samples) {
    std::lock_guard lock(mutex_);
    position_[track] += samples;
    // A transcriber that runs on gets no silence: its later times are moved by the bridge instead.
    const auto it = map_.find(track);
    if (it != map_.end() && it->second->firstSample.load(std::memory_order_acquire) >= 0)
        it->second->noteBridge(it->second->samples.load(std::memory_order_relaxed), samples);
}

void TranscriberRouter::rewind() {
    std::lock_guard lock(mutex_);
    position_.clear();
}

} // namespace app
