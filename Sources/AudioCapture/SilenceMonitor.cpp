#include "SilenceMonitor.h"

namespace audiocapture {

void SilenceMonitor::record(const AudioLevel& level, const QDateTime& at) {
    if (level.rms > thresholdDB && at > lastSoundAt) lastSoundAt = at;
}

bool SilenceMonitor::isSilent(const QDateTime& at) const {
    return static_cast<double>(lastSoundAt.msecsTo(at)) > warnAfter * 1000.0;
}

} // namespace audiocapture
