/*
 * Checks how items flow into rows, running the same sizes through measure and place so that the
 * total size and the positions can't drift apart.
 */
#include "KeltoUI/Design/FlowLayout.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <limits>

using namespace keltoui;
using ::testing::ElementsAre;

namespace {
constexpr qreal unlimited = std::numeric_limits<qreal>::infinity();
}

TEST(FlowLayoutTest, WrapsWhenTheNextItemWouldCrossTheEdge) {
    // With a gap of 6, widths 40 and 54 end at 40 + 6 + 54 = 100 and stay; with 55 they would end
    // at 101, so the second item moves to y = 20 + 6 = 26.
    struct Case {
        const char* what;
        QList<QSizeF> sizes;
        qreal limit;
        QSizeF measured;
        QList<QPointF> placed;
    } cases[] = {
        {"three of 40 in 100", {{40, 20}, {40, 20}, {40, 20}}, 100, {86, 46}, {{0, 0}, {46, 0}, {0, 26}}},
        {"right edge exactly on the limit stays", {{40, 20}, {54, 20}}, 100, {100, 20}, {{0, 0}, {46, 0}}},
        {"one past the limit wraps", {{40, 20}, {55, 20}}, 100, {55, 46}, {{0, 0}, {0, 26}}},
        {"too wide: alone, never shrunk",
         {{30, 10}, {150, 10}, {30, 10}},
         100,
         {150, 42},
         {{0, 0}, {0, 16}, {0, 32}}},
        {"first item wider than the limit", {{150, 10}, {30, 10}}, 100, {150, 26}, {{0, 0}, {0, 16}}},
        {"row as high as its tallest",
         {{40, 10}, {40, 30}, {40, 5}},
         100,
         {86, 41},
         {{0, 0}, {46, 0}, {0, 36}}},
        {"no width: one row",
         {{40, 20}, {40, 20}, {40, 20}},
         unlimited,
         {132, 20},
         {{0, 0}, {46, 0}, {92, 0}}},
        {"nothing", {}, 100, {0, 0}, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FlowLayout::measure(c.sizes, 6, c.limit), c.measured) << c.what;
        EXPECT_EQ(FlowLayout::place(c.sizes, 6, QRectF(0, 0, c.limit, 1000)), c.placed) << c.what;
    }
}

TEST(FlowLayoutTest, PlacesFromTheBoundsOrigin) {
    // The limit is the width, counted from x = 10: the second item starts at 10 + 40 + 6 = 56, the
    // third would end at 142, past 110, and wraps to y = 5 + 20 + 6 = 31.
    EXPECT_THAT(FlowLayout::place({{40, 20}, {40, 20}, {40, 20}}, 6, QRectF(10, 5, 100, 50)),
                ElementsAre(QPointF(10, 5), QPointF(56, 5), QPointF(10, 31)));
}
