#include "App/Sources/LivePage/OverlayPlacement.h"
#include "App/Sources/LivePage/RecordingOverlay.h"
#include "TestSupport.h"

#include <QSettings>
#include <gtest/gtest.h>

using namespace livepage;

namespace {}

QT_BEGIN_NAMESPACE
// Readable failures.
inline void PrintTo(const QRectF& r, std::ostream* os) {
    *os << "(" << r.x() << ", " << r.y() << ", " << r.width() << "×" << r.height() << ")";
}
inline void PrintTo(const QPointF& p, std::ostream* os) {
    *os << "(" << p.x() << ", " << p.y() << ")";
}
QT_END_NAMESPACE

namespace {

// A 1920×1080 display with a 27-point panel at the top (y counts upwards from its bottom edge).
const QRectF full1080(0, 0, 1920, 1080);
const QRectF visible1080(0, 0, 1920, 1053);
const QSizeF panel(230, 34);

TEST(OverlayPlacement, EachPositionKeepsTenPointsFromTheVisibleFramesEdges) {
    struct Case {
        OverlayPosition position;
        QPointF origin;
    };
    const Case cases[] = {
        {OverlayPosition::topCenter, {845, 1009}},
        {OverlayPosition::topLeft, {10, 1009}},
        {OverlayPosition::topRight, {1680, 1009}},
        {OverlayPosition::bottomLeft, {10, 10}},
        {OverlayPosition::bottomCenter, {845, 10}},
        {OverlayPosition::bottomRight, {1680, 10}},
        // The stored fallback fractions: centred, top edge on the visible frame's top, no margin.
        {OverlayPosition::custom, {845, 1019}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(proposedOrigin(c.position, visible1080, panel, {0.5, 1.0}), c.origin)
            << toString(c.position).toStdString();
    // Fractions of the free span, applied as stored.
    EXPECT_EQ(proposedOrigin(OverlayPosition::custom, visible1080, panel, {0, 0}), QPointF(0, 0));
    EXPECT_EQ(proposedOrigin(OverlayPosition::custom, visible1080, panel, {1, 0.5}), QPointF(1690, 509.5));
}

TEST(OverlayPlacement, PositionsHaveTheirStoredNamesAndGermanTitlesInPickerOrder) {
    const QStringList raws{"topCenter",    "topLeft",     "topRight", "bottomLeft",
                           "bottomCenter", "bottomRight", "custom"};
    const QStringList titles{"Oben Mitte",  "Oben links",   "Oben rechts",    "Unten links",
                             "Unten Mitte", "Unten rechts", "Eigene Position"};
    const auto all = allOverlayPositions();
    ASSERT_EQ(all.size(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(toString(all[i]), raws[i]);
        EXPECT_EQ(title(all[i]), titles[i]);
        EXPECT_EQ(overlayPositionFromString(raws[i]), all[i]);
    }
    EXPECT_EQ(overlayPositionFromString("middle"), std::nullopt);
}

TEST(OverlayPlacement, DraggedFramesStoreFractionsClampedToTheVisibleFrame) {
    struct Case {
        const char* what;
        QRectF frame;
        QPointF fractions;
    };
    const Case cases[] = {
        {"inside", QRectF(845, 509.5, 230, 34), {0.5, 0.5}},
        {"partly off the left and bottom", QRectF(-50, -20, 230, 34), {0, 0}},
        {"partly off the right and top", QRectF(1800, 1040, 230, 34), {1, 1}},
        {"wider than the frame", QRectF(-10, 0, 2000, 34), {0.5, 0}},
        {"taller than the frame", QRectF(0, 0, 230, 1100), {0, 1}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(draggedFractions(c.frame, visible1080), c.fractions) << c.what;
    // The next placement from clamped fractions puts the panel back inside the visible frame.
    const QPointF origin = proposedOrigin(OverlayPosition::custom, visible1080, panel, {1, 1});
    EXPECT_TRUE(visible1080.contains(QRectF(origin, panel)));
}

TEST(OverlayPlacement, ScreenChoicesResolveToTheirDisplayOrTheFirst) {
    // The primary display (with the panel) and a second one to its right, taller and lower.
    const DisplayInfo primary{"HDMI-1", full1080, visible1080, false};
    const DisplayInfo laptop{"eDP-1", QRectF(1920, -360, 2560, 1440), QRectF(1920, -360, 2560, 1440), true};
    const QList<DisplayInfo> two{primary, laptop};
    struct Case {
        const char* stored;
        QList<DisplayInfo> displays;
        QPointF pointer;
        QString expected;
    };
    const Case cases[] = {
        {"builtIn", two, {}, "eDP-1"},
        {"main", two, {}, "HDMI-1"},
        {"active", two, {2000, 0}, "eDP-1"},
        {"active", two, {100, 100}, "HDMI-1"},
        {"name:eDP-1", two, {}, "eDP-1"},
        // The named display removed, no built-in one: the first display.
        {"name:eDP-1", {primary}, {}, "HDMI-1"},
        {"builtIn", {primary}, {}, "HDMI-1"},
        // Unrecognised text: the default (built-in).
        {"somewhere", two, {}, "eDP-1"},
    };
    for (const Case& c : cases) {
        const auto choice = IndicatorScreen::fromStorage(QString(c.stored), {});
        EXPECT_EQ(choice.resolve(c.displays, c.pointer)->name, c.expected) << c.stored;
    }
    EXPECT_EQ(IndicatorScreen::fromStorage(std::nullopt, {}).resolve({}, {}), std::nullopt);
    EXPECT_EQ((IndicatorScreen{IndicatorScreen::Kind::named, "Dell U2720Q"}).storage(), "name:Dell U2720Q");
}

TEST(OverlayPlacement, TwoScreensPlaceThePanelOnTheChosenOne) {
    const DisplayInfo primary{"HDMI-1", full1080, visible1080, false};
    const DisplayInfo second{"DP-2", QRectF(1920, -360, 2560, 1440), QRectF(1920, -360, 2560, 1440), false};
    OverlaySettings s;
    s.screen = IndicatorScreen::fromStorage(QString("name:DP-2"), {});
    s.position = OverlayPosition::topRight;
    EXPECT_EQ(RecordingOverlay::placement(s, {primary, second}, {}, panel, {}), QRectF(4240, 1036, 230, 34));
    // The second display gone: the same position on the first one.
    EXPECT_EQ(RecordingOverlay::placement(s, {primary}, {}, panel, {}), QRectF(1680, 1009, 230, 34));
}

TEST(OverlayPlacement, DesktopAndPlacementCoordinatesConvertBothWays) {
    // A second display to the right, 360 points lower at its bottom than the primary's bottom.
    const QRectF down(1920, 0, 2560, 1440);
    const QRectF up = flipY(down, 1080);
    EXPECT_EQ(up, QRectF(1920, -360, 2560, 1440));
    EXPECT_EQ(flipY(up, 1080), down);
    // Top centre on the primary in desktop coordinates: 10 below its top edge.
    EXPECT_EQ(flipY(QRectF(QPointF(845, 1036), panel), 1080).topLeft(), QPointF(845, 10));
}

TEST(OverlayPlacement, ThePanelKeepsClearOfOtherIndicators) {
    const QSizeF size = panel;
    const QRectF top(QPointF(845, 1036), size); // top centre on a display without panels
    struct Case {
        const char* what;
        QRectF proposed;
        QList<QRectF> others;
        QRectF expected;
    };
    const Case cases[] = {
        {"nothing published", top, {}, top},
        {"a frame 3 points above, in the upper half: 8 below it",
         top,
         {QRectF(800, 1073, 200, 5)},
         QRectF(845, 1073 - 8 - 34, 230, 34)},
        {"a frame 5 points away does not count", top, {QRectF(800, 1075, 200, 5)}, top},
        {"in the lower half: 8 above the frame",
         QRectF(845, 10, 230, 34),
         {QRectF(845, 0, 230, 40)},
         QRectF(845, 48, 230, 34)},
        {"the second pass clears a frame the first move ran into",
         top,
         {QRectF(845, 1030, 230, 40), QRectF(845, 970, 230, 20)},
         QRectF(845, 970 - 8 - 34, 230, 34)},
        {"never above the display's top edge", QRectF(845, 1060, 230, 34), {}, QRectF(845, 1046, 230, 34)},
        {"never below its bottom edge", QRectF(845, -20, 230, 34), {}, QRectF(845, 0, 230, 34)},
    };
    for (const Case& c : cases) {
        int reads = 0;
        EXPECT_EQ(keepClear(c.proposed, full1080, 8,
                            [&] {
                                ++reads;
                                return c.others;
                            }),
                  c.expected)
            << c.what;
        EXPECT_LE(reads, 4) << c.what;
    }
    // A stack of frames that keeps pushing it down: four passes, then it stays where the fourth
    // move put it, over the fifth frame.
    int reads = 0;
    const QRectF pushed = keepClear(top, full1080, 8, [&] {
        ++reads;
        return QList<QRectF>{QRectF(845, 1030, 230, 50), QRectF(845, 960, 230, 40), QRectF(845, 890, 230, 40),
                             QRectF(845, 820, 230, 40), QRectF(845, 750, 230, 40)};
    });
    EXPECT_EQ(pushed, QRectF(845, 820 - 8 - 34, 230, 34));
    EXPECT_EQ(reads, 4);
}

TEST(OverlayPlacement, SettingsFallBackToTheirDefaultsOnMissingOrUnreadableValues) {
    testsupport::TempDir dir;
    QSettings settings(dir.file("s.conf"), QSettings::IniFormat);
    const auto read = [&] { return OverlaySettings::read(settings); };
    EXPECT_TRUE(read().enabled);
    EXPECT_EQ(read().position, OverlayPosition::topCenter);
    EXPECT_EQ(read().screen.kind, IndicatorScreen::Kind::builtIn);
    EXPECT_EQ(read().customOrigin, QPointF(0.5, 1.0));

    settings.setValue("overlayEnabled", false);
    EXPECT_FALSE(read().enabled);
    settings.setValue("overlayEnabled", "maybe");
    EXPECT_TRUE(read().enabled) << "a value that is not a Boolean counts as true";
    settings.setValue("overlayPosition", "middle");
    EXPECT_EQ(read().position, OverlayPosition::topCenter);
    settings.setValue("overlayCustomOrigin", QVariantList{0.25, "x"});
    EXPECT_EQ(read().customOrigin, QPointF(0.5, 1.0));
    settings.setValue("overlayCustomOrigin", QVariantList{0.25});
    EXPECT_EQ(read().customOrigin, QPointF(0.5, 1.0)) << "one number is not read past its end";

    OverlaySettings::storeDrag(settings, {0.25, 0.75}, "DP-2");
    settings.sync();
    // Read back from the file as another process would.
    QSettings again(dir.file("s.conf"), QSettings::IniFormat);
    const OverlaySettings stored = OverlaySettings::read(again);
    EXPECT_EQ(stored.position, OverlayPosition::custom);
    EXPECT_EQ(stored.customOrigin, QPointF(0.25, 0.75));
    EXPECT_EQ(stored.screen.storage(), "name:DP-2");
}

} // namespace
