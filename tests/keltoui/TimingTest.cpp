#include "KeltoUI/Design/Timing.h"
#include "Support/Clock.h"

#include <gtest/gtest.h>

using namespace keltoui;
using namespace std::chrono_literals;

TEST(BlinkerTest, BlinksOnlyWhileRunningAndShowsTheMarkOnEveryChange) {
    support::ManualClock clock;
    Blinker blinker;
    blinker.setClock(clock);
    EXPECT_TRUE(blinker.markVisible());
    EXPECT_EQ(clock.pendingCount(), 0); // not recording: no timer

    blinker.setRunning(true);
    clock.advance(599ms);
    EXPECT_TRUE(blinker.markVisible());
    clock.advance(1ms);
    EXPECT_FALSE(blinker.markVisible());
    clock.advance(600ms);
    EXPECT_TRUE(blinker.markVisible());
    clock.advance(600ms);
    EXPECT_FALSE(blinker.markVisible());

    blinker.setRunning(false); // stopping while hidden shows the mark at once
    EXPECT_TRUE(blinker.markVisible());
    EXPECT_EQ(clock.pendingCount(), 0);
    clock.advance(5s);
    EXPECT_TRUE(blinker.markVisible());

    blinker.setRunning(true); // a new run starts with a full visible phase
    clock.advance(300ms);
    blinker.setRunning(false);
    blinker.setRunning(true);
    clock.advance(599ms);
    EXPECT_TRUE(blinker.markVisible());
}

TEST(HoverDelayTest, ShowsAfterTheDelayHidesAtOnce) {
    support::ManualClock clock;
    HoverDelay tip;
    tip.setClock(clock);

    tip.setHovered(true);
    clock.advance(349ms);
    EXPECT_FALSE(tip.shown());
    tip.setHovered(false); // a short hover never shows the tip
    clock.advance(1s);
    EXPECT_FALSE(tip.shown());

    tip.setHovered(true);
    clock.advance(200ms);
    tip.setHovered(false);
    tip.setHovered(true); // entering again restarts the full delay
    clock.advance(349ms);
    EXPECT_FALSE(tip.shown());
    clock.advance(1ms);
    EXPECT_TRUE(tip.shown());

    tip.setHovered(false);
    EXPECT_FALSE(tip.shown());
    EXPECT_EQ(clock.pendingCount(), 0);
}
