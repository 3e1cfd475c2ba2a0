/*
 * Maps each token to a light and a dark 0xRRGGBB value and turns the chosen one into an opaque
 * QColor; line() is the ink colour at 12 % opacity.
 */
#include "Palette.h"

namespace keltoui::Palette {

LightDark values(Token token) {
    switch (token) {
    case Token::paper:
        return {0xF4F1EA, 0x1C1B19};
    case Token::ink:
        return {0x1C1B19, 0xEDE9E1};
    case Token::ribbon:
        return {0xC2412D, 0xE0614B};
    case Token::ribbonFill:
        return {0xC2412D, 0xC2412D};
    case Token::graphite:
        return {0x66635B, 0x9A968D};
    case Token::toggleOn:
        return {0x1C1B19, 0xEDE9E1};
    case Token::toggleKnob:
        return {0xFFFFFF, 0x1C1B19};
    }
    return {0, 0};
}

QColor fromRgb(std::uint32_t rgb) {
    // Each shift moves one channel into the lowest byte: for 0xC2412D red is 0xC2 = 194, and 194 /
    // 255 gives about 0.76.
    return QColor::fromRgbF(static_cast<float>(((rgb >> 16) & 0xFF) / 255.0),
                            static_cast<float>(((rgb >> 8) & 0xFF) / 255.0),
                            static_cast<float>((rgb & 0xFF) / 255.0), 1.0f);
}

QColor color(Token token, bool dark) {
    const LightDark v = values(token);
    return fromRgb(dark ? v.dark : v.light);
}

QColor line(bool dark) {
    QColor c = color(Token::ink, dark);
    c.setAlphaF(0.12f);
    return c;
}

} // namespace keltoui::Palette
