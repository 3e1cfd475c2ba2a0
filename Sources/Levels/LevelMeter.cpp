/*
 * Turns a block of audio samples into a display level: root mean square, then decibels, then a
 * linear map onto 0 to 1. Follower smooths successive levels, carrying the value and time of its
 * last step.
 */
#include "Levels/LevelMeter.h"

#include <algorithm>
#include <cmath>

namespace levels::LevelMeter {

namespace {

// Callers must rule out empty input, which would divide by zero.
template <class Sample> double rootMeanSquare(std::span<const Sample> samples) {
    double sum = 0;
    for (const Sample s : samples) {
        const double x = static_cast<double>(s);
        sum += x * x;
    }
    return std::sqrt(sum / static_cast<double>(samples.size()));
}

constexpr double maxGap = 0.25; // s: a longer pause counts as this much

} // namespace

double levelOfRms(double rms) {
    // The lower bound keeps silence away from log10(0). An rms of 0.01 is -40 dB, which gives 15 /
    // 45 = 0.33.
    const double dB = 20.0 * std::log10(std::max(rms, 1e-8));
    const double result = (dB - floor) / (ceiling - floor);
    // Written as a negation so that NaN also ends up as 0.
    if (!(result > 0)) return 0;
    return std::min(result, 1.0);
}

double level(std::span<const std::int16_t> samples) {
    if (samples.empty()) return 0;
    return levelOfRms(rootMeanSquare(samples) * (1.0 / 32768.0));
}

double level(std::span<const float> samples) {
    if (samples.empty()) return 0;
    return levelOfRms(rootMeanSquare(samples));
}

double Follower::step(double target, double time) {
    if (!lastTime) {
        value = target;
    } else {
        double dt = time - *lastTime;
        if (!(dt > 0)) dt = 0; // negative or not a number
        dt = std::min(dt, maxGap);
        const double tau = target > value ? attack : release;
        value += (1.0 - std::exp(-dt / tau)) * (target - value);
    }
    lastTime = time;
    return value;
}

void Follower::reset() {
    value = 0;
    lastTime.reset();
}

} // namespace levels::LevelMeter
