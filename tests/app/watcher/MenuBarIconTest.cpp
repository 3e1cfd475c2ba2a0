#include "App/Sources/MenuBar/MenuBarIcon.h"

#include "KeltoUI/Design/Fonts.h"
#include "KeltoUI/Design/Palette.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <gtest/gtest.h>

using app::MenuBarIcon::State;

namespace {

constexpr qreal iconScale = 8.0; // pixels per point: fine enough to measure tenths of a point

// Distinct colours, so each part is found by its colour alone.
const app::MenuBarIcon::Colors probeColors{QColor(0, 0, 255), QColor(0, 200, 0), QColor(255, 0, 0)};

// The box (in points, y up from the bottom edge) of the pixels mostly of `color`.
struct Box {
    qreal left = 1e9, right = -1e9, bottom = 1e9, top = -1e9;
    int pixels = 0;
};

bool near(QRgb pixel, const QColor& color) {
    const QColor c = QColor::fromRgba(pixel);
    if (c.alpha() < 200) return false;
    return std::abs(c.red() - color.red()) < 40 && std::abs(c.green() - color.green()) < 40 &&
           std::abs(c.blue() - color.blue()) < 40;
}

Box boxOf(const QImage& image, const QColor& color, qreal fromX = 0, qreal toX = 26) {
    Box box;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const qreal px = x / iconScale;
            if (px < fromX || px >= toX || !near(argb.pixel(x, y), color)) continue;
            ++box.pixels;
            box.left = std::min(box.left, px);
            box.right = std::max(box.right, (x + 1) / iconScale);
            const qreal up = (argb.height() - y - 1) / iconScale;
            box.bottom = std::min(box.bottom, up);
            box.top = std::max(box.top, (argb.height() - y) / iconScale);
        }
    return box;
}

// Columns (in points) where runs of `color` begin, scanning one row through the middle of the bar.
QList<qreal> runStarts(const QImage& image, const QColor& color, qreal rowUp) {
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int y = argb.height() - 1 - int(rowUp * iconScale);
    QList<qreal> starts;
    bool inside = false;
    for (int x = 0; x < argb.width(); ++x) {
        const bool hit = near(argb.pixel(x, y), color);
        if (hit && !inside) starts.append(x / iconScale);
        inside = hit;
    }
    return starts;
}

} // namespace

TEST(MenuBarIcon, BarDotsAndColoursByState) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "needs a GUI application";
    const QImage ready = app::MenuBarIcon::image(State::ready, probeColors, iconScale);
    const QImage recording = app::MenuBarIcon::image(State::recording, probeColors, iconScale);
    const QImage processing = app::MenuBarIcon::image(State::processing, probeColors, iconScale);
    EXPECT_EQ(ready.size(), QSize(26 * 8, 18 * 8));

    // Recording: a ribbon bar 5 x 1.6 pt, 3.5 pt above the bottom edge, right of the letters.
    const Box bar = boxOf(recording, probeColors.ribbon);
    ASSERT_GT(bar.pixels, 0);
    EXPECT_NEAR(bar.right - bar.left, 5.0, 0.15);
    EXPECT_NEAR(bar.top - bar.bottom, 1.6, 0.15);
    EXPECT_NEAR(bar.bottom, 3.5, 0.15);
    const Box letters = boxOf(recording, probeColors.label);
    ASSERT_GT(letters.pixels, 0);
    EXPECT_GT(bar.left, letters.right); // the gap lies between ink and bar
    EXPECT_LT(bar.left - letters.right, 2.5);
    EXPECT_EQ(boxOf(recording, probeColors.secondary).pixels, 0);

    // Ready: the same bar in the label colour; no ribbon.
    const Box readyBar = boxOf(ready, probeColors.label, bar.left, 26);
    EXPECT_NEAR(readyBar.left, bar.left, 0.15);
    EXPECT_NEAR(readyBar.right, bar.right, 0.15);
    EXPECT_NEAR(readyBar.bottom, 3.5, 0.15);
    EXPECT_EQ(boxOf(ready, probeColors.ribbon).pixels, 0);

    // Processing: three dots 1.8 pt wide, 2.4 pt apart, where the bar would start; no bar.
    const Box dots = boxOf(processing, probeColors.secondary);
    EXPECT_NEAR(dots.left, bar.left, 0.2);
    EXPECT_NEAR(dots.bottom, 3.5, 0.2);
    EXPECT_NEAR(dots.top - dots.bottom, 1.8, 0.2);
    const QList<qreal> starts = runStarts(processing, probeColors.secondary, 3.5 + 0.9);
    ASSERT_EQ(starts.size(), 3);
    EXPECT_NEAR(starts[1] - starts[0], 2.4, 0.15);
    EXPECT_NEAR(starts[2] - starts[1], 2.4, 0.15);
    EXPECT_NEAR(dots.right - starts[2], 1.8, 0.2);
    EXPECT_EQ(boxOf(processing, probeColors.ribbon).pixels, 0);
    EXPECT_EQ(boxOf(processing, probeColors.label, bar.left, 26).pixels, 0);
}

// With any face the group of letters, gap and bar stays centred in the 26-point width.
TEST(MenuBarIcon, GroupStaysCentredWithEitherFace) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "needs a GUI application";
    QFont wide(QStringLiteral("DejaVu Sans"));
    wide.setPointSizeF(13);
    wide.setBold(true);
    for (const QFont* face : {static_cast<const QFont*>(nullptr), static_cast<const QFont*>(&wide)}) {
        const QImage image = app::MenuBarIcon::image(State::recording, probeColors, iconScale, face);
        const Box bar = boxOf(image, probeColors.ribbon);
        const Box letters = boxOf(image, probeColors.label);
        ASSERT_GT(bar.pixels, 0);
        ASSERT_GT(letters.pixels, 0);
        // Left margin to the letters' ink and right margin after the bar agree within the glyphs'
        // side bearing.
        EXPECT_NEAR(letters.left, 26 - bar.right, 1.2);
    }
}

TEST(MenuBarIcon, StateFollowsRecorderAndBackgroundWork) {
    using P = app::RecorderPhaseForIcon;
    struct Case {
        P phase;
        bool separation, summary;
        State expected;
    };
    const QList<Case> cases = {
        {P::idle, false, false, State::ready},          {P::idle, true, false, State::processing},
        {P::idle, false, true, State::processing},      {P::starting, false, false, State::processing},
        {P::finishing, false, false, State::processing}, {P::recording, true, true, State::recording},
    };
    for (const Case& c : cases)
        EXPECT_EQ(app::menuBarState(c.phase, c.separation, c.summary), c.expected)
            << int(c.phase) << c.separation << c.summary;
}

// For a person to look at: the three states on a light and a dark panel, enlarged.
TEST(MenuBarIcon, SheetForLooking) {
    const QString folder = qEnvironmentVariable("VESKARA_SCREENSHOTS");
    if (folder.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) GTEST_SKIP() << "set VESKARA_SCREENSHOTS to draw the sheet";
    QImage sheet(3 * 26 * 8 + 40, 2 * 18 * 8 + 30, QImage::Format_ARGB32);
    QPainter painter(&sheet);
    for (int row = 0; row < 2; ++row) {
        const bool dark = row == 1;
        painter.fillRect(QRect(0, row * (18 * 8 + 15), sheet.width(), 18 * 8 + 15),
                         dark ? QColor(0x24, 0x24, 0x24) : QColor(0xf0, 0xf0, 0xf0));
        const app::MenuBarIcon::Colors colors{keltoui::Palette::color(keltoui::Token::ink, dark),
                                              keltoui::Palette::color(keltoui::Token::graphite, dark),
                                              keltoui::Palette::color(keltoui::Token::ribbon, dark)};
        const QFont letters = keltoui::Fonts::wordmark(13);
        int column = 0;
        for (const State state : {State::ready, State::recording, State::processing}) {
            const QImage icon = app::MenuBarIcon::image(state, colors, 8.0, &letters);
            QImage unscaled = icon;
            unscaled.setDevicePixelRatio(1.0);
            painter.drawImage(QPoint(10 + column * (26 * 8 + 10), 7 + row * (18 * 8 + 15)), unscaled);
            ++column;
        }
    }
    painter.end();
    QDir().mkpath(folder);
    EXPECT_TRUE(sheet.save(folder + u"/menubar-icons.png"_qs));
}
