/*
 * Keeps a short run of timed levels and turns it into bar heights: push() appends and trims at the
 * front, value() interpolates at a past moment, and bars() scales those readings by the hump()
 * factors. Pushed times must not go backwards, because value() searches from the newest end and
 * relies on sorted samples.
 */
#include "Levels/LevelHistory.h"

#include <algorithm>
#include <cmath>

namespace levels::LevelMeter {

namespace {
constexpr double span = 1.0;       // s kept before trimming
constexpr std::size_t maxTrim = 8; // samples dropped by one push at most
} // namespace

void History::push(double level, double time) {
    samples.push_back({time, level});
    // The trim goes by count and not by age: a late push may remove up to 8 samples, some of them
    // younger than the span.
    if (time - samples.front().time > span) {
        const std::size_t drop = std::min(samples.size() - 1, maxTrim);
        samples.erase(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(drop));
    }
}

void History::reset() {
    samples.clear();
}

double History::value(double age, double now) const {
    if (samples.empty()) return 0;
    const double t = now - age;
    if (t >= samples.back().time) return samples.back().value;
    for (std::size_t i = samples.size() - 1; i-- > 0;) {
        const Sample& a = samples[i];
        if (a.time <= t) {
            const Sample& b = samples[i + 1];
            if (b.time > a.time) return a.value + (t - a.time) * (b.value - a.value) / (b.time - a.time);
            return a.value;
        }
    }
    return 0;
}

std::vector<double> History::hump(int count) {
    std::vector<double> result;
    if (count <= 0) return result;
    result.reserve(static_cast<std::size_t>(count));
    // Three bars give c = 1 and the factors 0.5, 1 and 0.5, so the outermost bars never reach
    // zero.
    const double c = (count - 1) * 0.5;
    for (int i = 0; i < count; ++i)
        result.push_back(1.0 - std::abs(i - c) / (1.0 + c));
    return result;
}

std::vector<double> History::bars(int count, double now) const {
    std::vector<double> result = hump(count);
    const double c = (count - 1) * 0.5;
    for (int i = 0; i < count; ++i)
        result[static_cast<std::size_t>(i)] *= value(std::abs(i - c) * step, now);
    return result;
}

} // namespace levels::LevelMeter
