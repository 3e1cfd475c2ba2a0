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
    // In whole numbers: exact (the same as in doubles of sample / 32768 below 2^23 samples) and
    // cheaper per sample.
    std::int64_t sumOfSquares = 0;
    int peak = 0;
    for (const std::int16_t sample : samples) {
        const int value = sample;
        sumOfSquares += value * value;
        peak = std::max(peak, std::abs(value));
    }
    const double meanSquare = static_cast<double>(sumOfSquares) / (32768.0 * 32768.0) /
                              static_cast<double>(samples.size());
    return {decibels(std::sqrt(meanSquare)), decibels(peak / 32768.0)};
}

} // namespace audiocapture
