/*
 * Maps each token to a light and a dark RGB number and builds the colours drawn from them. color()
 * picks one number by appearance and passes it to fromRgb(); line() and controls() both start from
 * color(), so a changed value in the table reaches them too.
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
    // Shifts and masks cut out one byte per channel: 0xC2412D gives red 0xC2, 194 / 255 = about
    // 0.76.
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

QPalette controls(bool dark, const QPalette& platform) {
    const QColor paper = color(Token::paper, dark);
    const QColor ink = color(Token::ink, dark);
    const QColor graphite = color(Token::graphite, dark);
    // Starting from the platform's palette keeps every role not set below, such as the highlight.
    QPalette result = platform;
    for (const QPalette::ColorRole role :
         {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::AlternateBase})
        result.setColor(role, paper);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        result.setColor(role, ink);
    // Must come after the loop above: setColor() without a group writes all groups, the disabled
    // one included, and would overwrite graphite with ink.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        result.setColor(QPalette::Disabled, role, graphite);
    result.setColor(QPalette::PlaceholderText, graphite);
    // Bevels and borders derived from paper the way the platform derives them from its own fill.
    const QPalette bevels(paper, paper);
    for (const QPalette::ColorRole role :
         {QPalette::Light, QPalette::Midlight, QPalette::Mid, QPalette::Dark, QPalette::Shadow})
        result.setColor(role, bevels.color(role));
    return result;
}

} // namespace keltoui::Palette
