#include "Levels/LevelMeter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

using namespace levels;

namespace {

// 16-bit samples of a full-period square wave whose RMS is `rms` of full scale.
std::vector<std::int16_t> squareWave(double rms) {
    const auto amplitude = static_cast<std::int16_t>(std::lround(rms * 32768.0));
    return {amplitude, static_cast<std::int16_t>(-amplitude), amplitude,
            static_cast<std::int16_t>(-amplitude)};
}

} // namespace

TEST(LevelMeterTest, MapsRmsBetweenFloorAndCeiling) {
    struct Case {
        double rms;
        double level;
    } cases[] = {
        {0.0, 0.0},     // digital silence: the 1e-8 floor is -160 dB
        {0.00178, 0.0}, // -55 dB
        {0.0237, 0.5},  // -32.5 dB
        {0.316, 1.0},   // -10 dB
        {1.0, 1.0},     // above the ceiling
        {-1.0, 0.0},    // not an amplitude: floor
    };
    for (const Case& c : cases)
        EXPECT_NEAR(LevelMeter::levelOfRms(c.rms), c.level, 0.002) << "rms " << c.rms;
    // Exactly at the ceiling and beyond: clamped, never above 1.
    EXPECT_EQ(LevelMeter::levelOfRms(std::pow(10.0, -10.0 / 20.0) * 1.01), 1.0);
    EXPECT_EQ(LevelMeter::levelOfRms(std::pow(10.0, -55.0 / 20.0) * 0.99), 0.0);
}

TEST(LevelMeterTest, SampleBuffersGoThroughTheirRms) {
    EXPECT_EQ(LevelMeter::level(std::span<const std::int16_t>{}), 0.0);
    EXPECT_EQ(LevelMeter::level(std::span<const float>{}), 0.0);
    const std::vector<std::int16_t> silence(480, 0);
    EXPECT_EQ(LevelMeter::level(silence), 0.0);

    const auto loud = squareWave(0.32);
    EXPECT_EQ(LevelMeter::level(loud), 1.0);
    const auto middle = squareWave(0.0237);
    EXPECT_NEAR(LevelMeter::level(middle), 0.5, 0.002);
    // Full-scale negative samples widen before squaring instead of overflowing.
    const std::vector<std::int16_t> extreme(16, std::numeric_limits<std::int16_t>::min());
    EXPECT_EQ(LevelMeter::level(extreme), 1.0);

    const std::vector<float> floats{0.0237f, -0.0237f, 0.0237f, -0.0237f};
    EXPECT_NEAR(LevelMeter::level(floats), 0.5, 0.002);
}

TEST(LevelMeterTest, FollowerJumpsFirstThenSmoothsWithAttackAndRelease) {
    LevelMeter::Follower follower(0.03, 0.15);
    EXPECT_EQ(follower.step(0.7, 100.0), 0.7);

    struct Case {
        double from, target, dt, fraction;
    } cases[] = {
        {0.0, 1.0, 10.0, 0.99976},   // long pause counts as 0.25 s, attack
        {1.0, 0.0, 10.0, 0.811},     // release over 0.25 s
        {0.0, 1.0, 1.0 / 30, 0.671}, // one frame at 30 per second, rising
        {1.0, 0.0, 1.0 / 30, 0.199}, // one frame, falling
    };
    for (const Case& c : cases) {
        LevelMeter::Follower f(0.03, 0.15);
        f.step(c.from, 0.0);
        const double v = f.step(c.target, c.dt);
        EXPECT_NEAR(std::abs(v - c.from), c.fraction, 0.001) << c.from << " -> " << c.target;
    }
}

TEST(LevelMeterTest, FollowerIgnoresBackwardTimeAndEqualTargetFallsWithRelease) {
    LevelMeter::Follower follower(0.03, 0.15);
    follower.step(0.5, 10.0);
    EXPECT_EQ(follower.step(1.0, 9.0), 0.5); // time went back: no movement
    ASSERT_TRUE(follower.lastTime);
    EXPECT_EQ(*follower.lastTime, 9.0); // but the new time is kept
    EXPECT_EQ(follower.step(1.0, std::nan("")), 0.5);
    EXPECT_EQ(follower.step(0.5, 9.1), 0.5);

    follower.reset();
    EXPECT_EQ(follower.value, 0.0);
    EXPECT_FALSE(follower.lastTime);
    EXPECT_EQ(follower.attack, 0.03);
    EXPECT_EQ(follower.step(0.25, 50.0), 0.25); // first step after reset jumps
}
