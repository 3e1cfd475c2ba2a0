#pragma once

#include <cstdint>
#include <span>

namespace audiocapture {

// The level of one captured buffer: 20·log10 of its RMS and peak amplitude relative to full scale
// (samples divided by 32768), never below -160 dB. An empty buffer is -160 dB for both.
struct AudioLevel {
    static constexpr float floorDB = -160.0f;

    float rms = floorDB;
    float peak = floorDB;

    static AudioLevel measure(std::span<const std::int16_t> samples);

    bool operator==(const AudioLevel&) const = default;
};

} // namespace audiocapture
