#pragma once

#include "AudioCapture/AudioLevel.h"

#include <QDateTime>

namespace audiocapture {

// Tells when a track has brought no sound for too long. A level counts as sound only when its RMS
// lies strictly above the threshold.
struct SilenceMonitor {
    SilenceMonitor(const QDateTime& startedAt, float thresholdDB, double warnAfter)
        : thresholdDB(thresholdDB), warnAfter(warnAfter), lastSoundAt(startedAt) {}

    float thresholdDB;
    double warnAfter; // seconds
    QDateTime lastSoundAt;

    // A sound moves lastSoundAt forward to `at`, never back.
    void record(const AudioLevel& level, const QDateTime& at);
    // Strictly more than warnAfter seconds since the last sound.
    bool isSilent(const QDateTime& at) const;
};

} // namespace audiocapture
