/*
 * Drives the state that decides whether a live text view keeps following its end, playing the
 * view's part by hand. The view reports whether it is at the end, whether the user is scrolling
 * and how many lines there are; the state answers with scrollToEnd and a duration in milliseconds.
 * The first report only sets the starting point, so tests that need a departure call atEnd first.
 */
#include "KeltoUI/Design/LiveFollowState.h"

#include <QList>
#include <gtest/gtest.h>

using namespace keltoui;

namespace {
// A view that has reported being at its end once.
void atEnd(LiveFollowState& state) {
    state.atBottomChanged(true);
}
} // namespace

TEST(LiveFollowStateTest, OnlyTheReaderLeavesTheEnd) {
    LiveFollowState state;
    QList<int> scrolls;
    QObject::connect(&state, &LiveFollowState::scrollToEnd, [&](int ms) { scrolls << ms; });
    state.setLineCount(10);
    atEnd(state);

    state.atBottomChanged(false); // content grew faster than the view followed
    EXPECT_TRUE(state.following());
    // Sets the last report back to true; without it the next false would be no change and would be
    // ignored.
    state.atBottomChanged(true);

    state.setUserScrolling(true);
    state.atBottomChanged(false); // the reader dragged away
    EXPECT_FALSE(state.following());
    EXPECT_EQ(state.linesWhenLeft(), 10);

    state.setLineCount(13);
    // 13 lines now, less the 10 counted on leaving.
    EXPECT_EQ(state.newLines(), 3);
    state.grew(); // away: growth does not scroll
    EXPECT_EQ(scrolls.count(), 0);

    state.atBottomChanged(true); // back within the slack
    EXPECT_TRUE(state.following());
    state.grew();
    ASSERT_EQ(scrolls.count(), 1);
    // Following growth scrolls in 200 ms, while a jump takes 350 ms.
    EXPECT_EQ(scrolls.at(0), 200);
}

TEST(LiveFollowStateTest, JumpFollowsAtOnceAndCountNeverGoesNegative) {
    LiveFollowState state;
    QList<int> scrolls;
    QObject::connect(&state, &LiveFollowState::scrollToEnd, [&](int ms) { scrolls << ms; });
    state.setLineCount(10);
    atEnd(state);
    state.setUserScrolling(true);
    state.atBottomChanged(false);
    state.setLineCount(4);
    // 4 - 10 would be -6; a list that shrank while the reader was away shows 0.
    EXPECT_EQ(state.newLines(), 0);

    state.jump();
    EXPECT_TRUE(state.following());
    ASSERT_EQ(scrolls.count(), 1);
    EXPECT_EQ(scrolls.at(0), 350);
    EXPECT_EQ(state.linesWhenLeft(), 10); // kept until following stops again
}

TEST(LiveFollowStateTest, OnlyChangesOfTheEndActAndTheFirstReportIsTaken) {
    LiveFollowState state;
    state.setUserScrolling(true);
    state.atBottomChanged(false); // first report: nothing to compare with
    EXPECT_TRUE(state.following());
    // A repeated report is no change, so it can't end following even while the user scrolls.
    state.atBottomChanged(false);
    EXPECT_TRUE(state.following());
}

TEST(LiveFollowStateTest, ASampleStartsAwayWithItsCount) {
    // 0 is a sample like any other: it too starts the state away from the end.
    for (const int sample : {3, 0}) {
        LiveFollowState state;
        state.setLineCount(10);
        state.setSampleNewLines(sample);
        EXPECT_FALSE(state.following());
        EXPECT_EQ(state.newLines(), sample);
    }
}

// What remains below the view may be at most the slack of 40. For offset 460 that is 1000 - 460 -
// 500 = 40, and for 459 it is 41. Content shorter than the view gives a negative rest and counts
// as at the end.
TEST(LiveFollowStateTest, AtBottomAllowsTheSlack) {
    struct Case {
        double offset, visible, content, insets;
        bool atBottom;
    } cases[] = {
        {0, 500, 300, 0, true},     // shorter than the view
        {460, 500, 1000, 0, true},  // exactly 40 points short
        {459, 500, 1000, 0, false}, // one more
        {500, 500, 1000, 0, true},  {480, 500, 1000, 20, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LiveFollowState::isAtBottom(c.offset, c.visible, c.content, c.insets, 40), c.atBottom);
}

// Zero and negative counts leave the number out of the label.
TEST(LiveFollowStateTest, JumpLabelCountsNewLines) {
    EXPECT_EQ(LiveFollowState::jumpLabel(0), "Zum Live-Text springen");
    EXPECT_EQ(LiveFollowState::jumpLabel(-2), "Zum Live-Text springen");
    EXPECT_EQ(LiveFollowState::jumpLabel(3), "Zum Live-Text springen, 3 neue Zeilen");
}
