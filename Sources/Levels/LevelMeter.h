#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace levels::LevelMeter {

// Loudness mapped to level 0 and level 1.
inline constexpr double floor = -55.0;   // dB
inline constexpr double ceiling = -10.0; // dB

// Display level in [0, 1] of 16-bit PCM samples (full scale 32768); empty input gives 0.
double level(std::span<const std::int16_t> samples);
// Display level in [0, 1] of float samples (full scale 1.0); empty input gives 0.
double level(std::span<const float> samples);
// Display level in [0, 1] of an RMS amplitude (full scale 1.0).
double levelOfRms(double rms);

// Smooths a level over time with separate rise (attack) and fall (release) time constants.
// Times are seconds on any clock the caller picks; only differences matter.
struct Follower {
    double attack = 0;
    double release = 0;
    double value = 0;
    std::optional<double> lastTime;

    Follower(double attack, double release) : attack(attack), release(release) {}

    // The first step after construction or reset() jumps to `target`; later steps move towards
    // it by 1 - e^(-dt/tau), with dt clamped to [0, 0.25] s. Returns the new value.
    double step(double target, double time);
    void reset();
};

} // namespace levels::LevelMeter
