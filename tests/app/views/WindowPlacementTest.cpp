/*
 * Checks that a window is centred over another one and then moved to stay within the available
 * screen area.
 */
#include "App/Sources/MainWindow/WindowPlacement.h"

#include <gtest/gtest.h>

namespace {

using app::WindowPlacement::centred;

TEST(WindowPlacementTest, CentredOverTheMainWindowAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize settings(880, 640);
    struct Case {
        const char* what;
        QRect over;
        QRect available;
        QPoint expected;
    };
    // Centring gives x = 360 + (1200 - 880) / 2 = 520 and y = 170 + (740 - 640) / 2 = 220. At the
    // left edge, -300 + 160 = -140 becomes 0; low on the right, 1660 becomes 1920 - 880 = 1040. If
    // the window does not fit, its top left corner stays visible.
    const Case cases[] = {
        {"in the middle of the main window", QRect(360, 170, 1200, 740), screen, QPoint(520, 220)},
        {"no main window: the screen's middle", QRect(), screen, QPoint(520, 220)},
        {"main window at the left edge: kept on the screen", QRect(-300, 100, 1200, 740), screen,
         QPoint(0, 150)},
        {"main window low on the right", QRect(1500, 900, 1200, 740), screen, QPoint(1040, 440)},
        {"a second screen with a panel on top", QRect(2000, 40, 1200, 740), QRect(1920, 32, 1920, 1048),
         QPoint(2160, 90)},
        {"a screen smaller than the window", QRect(0, 0, 800, 600), QRect(0, 0, 800, 600), QPoint(0, 0)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(centred(c.over, settings, c.available), c.expected) << c.what;
}

} // namespace
