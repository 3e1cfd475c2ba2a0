#include "AudioLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace audiocapture {

namespace {
float decibels(double amplitude) {
    if (amplitude <= 0.0) return AudioLevel::floorDB;
    return std::max(AudioLevel::floorDB, static_cast<float>(20.0 * std::log10(amplitude)));
}
} // namespace

AudioLevel AudioLevel::measure(std::span<const std::int16_t> samples) {
    if (samples.empty()) return {};
    double sumOfSquares = 0.0;
    int peak = 0;
    for (const std::int16_t sample : samples) {
        const double value = sample / 32768.0;
        sumOfSquares += value * value;
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return {decibels(std::sqrt(sumOfSquares / static_cast<double>(samples.size()))),
            decibels(peak / 32768.0)};
}

} // namespace audiocapture
