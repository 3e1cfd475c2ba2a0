#pragma once

#include <vector>

namespace levels::LevelMeter {

// About one second of smoothed levels with their times, read back as a mirrored row of bars:
// the middle bar shows the newest level, bars further out show older ones.
struct History {
    struct Sample {
        double time = 0;
        double value = 0;
    };

    double step = 0;             // s: age difference between neighbouring bars
    std::vector<Sample> samples; // oldest first

    explicit History(double step) : step(step) {}

    // Appends; once the span exceeds 1 s, drops up to 8 of the oldest (never the newest).
    void push(double level, double time);
    void reset();

    // Level at `now - age`, interpolated linearly; 0 before the oldest sample or when empty.
    double value(double age, double now) const;
    // One height factor per bar: hump(count)[i] x value(|i - centre| x step).
    std::vector<double> bars(int count, double now) const;
    // Shape factors 1 - |i - c| / (1 + c) with c = (count - 1) / 2; empty for count <= 0.
    static std::vector<double> hump(int count);
};

} // namespace levels::LevelMeter
