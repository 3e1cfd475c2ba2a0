#pragma once

#include <QColor>
#include <QPalette>
#include <cstdint>

namespace keltoui {

// The seven colour tokens every view draws with.
enum class Token { paper, ink, ribbon, ribbonFill, graphite, toggleOn, toggleKnob };

// A 24-bit sRGB value for each appearance.
struct LightDark {
    std::uint32_t light;
    std::uint32_t dark;
};

namespace Palette {

LightDark values(Token token);
// 0xRRGGBB as an opaque sRGB colour.
QColor fromRgb(std::uint32_t rgb);
// The token's colour for the appearance being drawn.
QColor color(Token token, bool dark);
// Hairlines and separators: ink at 12 %.
QColor line(bool dark);
// `platform` with its window, button and text roles in paper, ink and graphite, so controls drawn
// in the platform's own style follow the appearance as well.
QPalette controls(bool dark, const QPalette& platform);

} // namespace Palette
} // namespace keltoui
