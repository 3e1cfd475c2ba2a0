#include "Levels/LevelHistory.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using levels::LevelMeter::History;
using ::testing::DoubleNear;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(LevelHistoryTest, HumpShapesBarsTowardsBothEnds) {
    EXPECT_THAT(History::hump(0), IsEmpty());
    EXPECT_THAT(History::hump(1), ElementsAre(1.0));
    EXPECT_THAT(History::hump(2), ElementsAre(DoubleNear(0.667, 0.001), DoubleNear(0.667, 0.001)));
    EXPECT_THAT(History::hump(9),
                ElementsAre(DoubleNear(0.2, 1e-12), DoubleNear(0.4, 1e-12), DoubleNear(0.6, 1e-12),
                            DoubleNear(0.8, 1e-12), 1.0, DoubleNear(0.8, 1e-12), DoubleNear(0.6, 1e-12),
                            DoubleNear(0.4, 1e-12), DoubleNear(0.2, 1e-12)));
}

TEST(LevelHistoryTest, PushTrimsOnlyBeyondOneSecondAndAtMostEight) {
    History history(0.06);
    for (int i = 0; i <= 10; ++i)
        history.push(0.5, i * 0.1); // 0.0 .. 1.0: exactly 1 s
    EXPECT_EQ(history.samples.size(), 11u);
    history.push(0.5, 1.05); // now 1.05 s: drops the oldest 8
    EXPECT_EQ(history.samples.size(), 4u);
    EXPECT_DOUBLE_EQ(history.samples.front().time, 0.8);

    History sparse(0.06);
    sparse.push(0.1, 0.0);
    sparse.push(0.9, 5.0); // only the newest stays
    ASSERT_EQ(sparse.samples.size(), 1u);
    EXPECT_EQ(sparse.samples.front().value, 0.9);

    sparse.reset();
    EXPECT_THAT(sparse.samples, IsEmpty());
    EXPECT_EQ(sparse.step, 0.06);
}

TEST(LevelHistoryTest, ValueInterpolatesBetweenSamples) {
    History history(0.06);
    EXPECT_EQ(history.value(0, 10), 0.0);
    history.push(0.2, 1.0);
    history.push(0.6, 1.2);
    history.push(0.6, 1.2); // same time twice: the earlier one's level
    history.push(1.0, 1.4);
    struct Case {
        double t, expected;
    } cases[] = {{0.9, 0.0}, {1.0, 0.2}, {1.1, 0.4}, {1.2, 0.6}, {1.3, 0.8}, {1.4, 1.0}, {2.0, 1.0}};
    for (const Case& c : cases)
        EXPECT_NEAR(history.value(0.0, c.t), c.expected, 1e-12) << "t " << c.t;
    EXPECT_NEAR(history.value(0.3, 1.4), 0.4, 1e-12); // age counts back from now
}

TEST(LevelHistoryTest, BarsMirrorOlderLevelsOutwards) {
    History history(0.06);
    EXPECT_THAT(history.bars(0, 1.0), IsEmpty());
    EXPECT_THAT(history.bars(9, 1.0), Each(0.0));

    // A jump from silence: at first only the middle bar sees it.
    history.push(1.0, 10.0);
    EXPECT_THAT(history.bars(5, 10.0), ElementsAre(0.0, 0.0, 1.0, 0.0, 0.0));

    // A steady level covering 0.24 s fills all 9 bars along the hump.
    History steady(0.06);
    for (int i = 0; i <= 9; ++i)
        steady.push(1.0, 20.0 + i / 30.0);
    const double now = 20.0 + 9 / 30.0;
    const std::vector<double> bars = steady.bars(9, now);
    EXPECT_EQ(bars, History::hump(9));
}
