/*
 * Pins the tag colours: how any integer index maps to one of eight colours, their names, and the
 * swatch image drawn from them, directly and through the image provider.
 */
#include "KeltoUI/Design/TagPalette.h"

#include <climits>
#include <gtest/gtest.h>

using namespace keltoui;

TEST(TagPaletteTest, IndexUsesItsLowestThreeBits) {
    struct Case {
        int index;
        const char* light;
        const char* dark;
    } cases[] = {
        {0, "#3e9a55", "#5cc277"},  {1, "#2f78d0", "#5e9fea"},       {7, "#6e7781", "#9aa3ad"},
        {8, "#3e9a55", "#5cc277"},  {9, "#2f78d0", "#5e9fea"},       {-1, "#6e7781", "#9aa3ad"},
        {-8, "#3e9a55", "#5cc277"}, {INT_MIN, "#3e9a55", "#5cc277"}, {INT_MAX, "#6e7781", "#9aa3ad"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TagPalette::color(c.index, false).name(), c.light) << c.index;
        EXPECT_EQ(TagPalette::color(c.index, true).name(), c.dark) << c.index;
    }
}

TEST(TagPaletteTest, NamesInIndexOrder) {
    EXPECT_EQ(TagPalette::names(),
              (QStringList{"Grün", "Blau", "Pink", "Gelb", "Lila", "Türkis", "Orange", "Grau"}));
}

TEST(TagPaletteTest, SwatchIsALightDiscInATransparentSquare) {
    const QImage swatch = TagPalette::swatchImage(3);
    ASSERT_EQ(swatch.size(), QSize(12, 12));
    EXPECT_EQ(QColor(swatch.pixel(6, 6)).name(), "#d8961a"); // light value, whatever the appearance
    EXPECT_EQ(qAlpha(swatch.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(swatch.pixel(0, 6)), 0);  // 1 point inset on the left
    EXPECT_EQ(qAlpha(swatch.pixel(11, 6)), 0); // and on the right
    // Two pixels in, the disc is already fully opaque: it spans 10 of the 12 pixels.
    EXPECT_EQ(qAlpha(swatch.pixel(2, 6)), 255);

    TagSwatchProvider provider;
    QSize size;
    // The id is the index as text, and the requested size replaces the default of 12.
    const QImage served = provider.requestImage("11", &size, QSize(24, 24));
    EXPECT_EQ(size, QSize(24, 24));
    EXPECT_EQ(QColor(served.pixel(12, 12)).name(), "#d8961a"); // 11 & 7 == 3
}
