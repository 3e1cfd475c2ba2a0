/*
 * Checks that a brand displays as name plus mark and that the process-wide current brand, kelto at
 * first, supplies the recording label.
 */
#include "KeltoUI/Design/Brand.h"

#include <gtest/gtest.h>

using namespace keltoui;

TEST(BrandTest, DisplayIsNameAndMark) {
    EXPECT_EQ(Brand::veskara().display(), "veskara_");
    EXPECT_EQ(Brand::tarnello().display(), "tarnello.");
    EXPECT_EQ(Brand::tarnello().markText(), ".");
}

TEST(BrandTest, CurrentIsKeltoUntilSetAndLabelsTheRecording) {
    EXPECT_EQ(Brand::current().display(), "kelto_");
    Brand::setCurrent(Brand::veskara());
    EXPECT_EQ(Brand::current(), Brand::veskara());
    EXPECT_EQ(BrandInfo::accessibleLabel(false), "veskara");
    EXPECT_EQ(BrandInfo::accessibleLabel(true), "veskara, Aufnahme läuft");
    // Restores the brand that this test expects at its start.
    Brand::setCurrent({QStringLiteral("kelto"), Brand::Mark::cursor});
}
