/*
 * Checks app::promptOrigin() against a table of screens and capsules, with y growing upwards, so
 * the expected origin is the panel's lower left corner.
 */
#include "App/Sources/MeetingWatcher/PromptPlacement.h"

#include <gtest/gtest.h>

TEST(PromptPlacement, FollowsTheCapsule) {
    const QRectF screen(0, 0, 1440, 875);
    const QRectF second(1440, 0, 1920, 1080);
    const QSizeF panel(400, 34);
    struct Case {
        const char* name;
        QRectF visible;
        std::optional<QRectF> capsule;
        QPointF expected;
    };
    // Without a capsule in play x is (1440 - 400) / 2 = 520 and y is 875 - 10 - 34 = 831. Below a
    // capsule at y 820 it is 820 - 8 - 34 = 778, with x centred on the capsule and kept 10 inside
    // the screen: 50 - 200 = -150 becomes 10.
    const QList<Case> cases = {
        {"no capsule: top centre", screen, std::nullopt, {520, 831}},
        {"capsule in the upper half: below it", screen, QRectF(620, 820, 200, 40), {520, 778}},
        {"capsule low: stays at the top", screen, QRectF(20, 20, 200, 40), {520, 831}},
        {"capsule on another screen", screen, QRectF(1500, 820, 200, 40), {520, 831}},
        {"capsule top left: kept 10 pt inside", screen, QRectF(0, 835, 100, 40), {10, 793}},
        {"capsule top right: kept 10 pt inside", screen, QRectF(1400, 835, 40, 40), {1030, 793}},
        {"capsule just below the middle, tall: above it", screen, QRectF(600, 300, 200, 130), {520, 831}},
        {"capsule low but tall: 8 pt above it", QRectF(0, 0, 1440, 400), QRectF(600, 0, 200, 360), {520, 368}},
        {"second screen with an offset", second, QRectF(2000, 1000, 200, 40), {1900, 958}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPointF origin = app::promptOrigin(c.visible, panel, c.capsule);
        EXPECT_DOUBLE_EQ(origin.x(), c.expected.x());
        EXPECT_DOUBLE_EQ(origin.y(), c.expected.y());
    }
}
