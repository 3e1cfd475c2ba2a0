/*
 * Converts the indicator look between enum, stored text and translated title, and rates text
 * colours for the glass look. The raw words "solid" and "glass" are the storage format, so
 * toString() and fromString() must stay inverse to each other. Reading the setting can't fail,
 * since unusable values end as solid.
 */
#include "IndicatorLook.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>
#include <cmath>

namespace keltoui {

QList<IndicatorLook> IndicatorLooks::allCases() {
    return {IndicatorLook::solid, IndicatorLook::glass};
}

QString IndicatorLooks::toString(IndicatorLook look) {
    return look == IndicatorLook::glass ? QStringLiteral("glass") : QStringLiteral("solid");
}

std::optional<IndicatorLook> IndicatorLooks::fromString(const QString& raw) {
    if (raw == QLatin1String("solid")) return IndicatorLook::solid;
    if (raw == QLatin1String("glass")) return IndicatorLook::glass;
    return std::nullopt;
}

QString IndicatorLooks::title(IndicatorLook look) {
    return look == IndicatorLook::glass ? QCoreApplication::translate("KeltoUI", "Glas")
                                        : QCoreApplication::translate("KeltoUI", "Schwarz");
}

IndicatorLook IndicatorLooks::current() {
    return current(QSettings());
}

IndicatorLook IndicatorLooks::current(const QSettings& settings) {
    const QVariant value = settings.value(QLatin1String(storageKey));
    // The type is checked before converting, so a stored number or list never reaches
    // fromString(). A text in the wrong case, such as "Glass", falls through to solid as well.
    if (value.typeId() != QMetaType::QString) return IndicatorLook::solid;
    return fromString(value.toString()).value_or(IndicatorLook::solid);
}

double IndicatorLooks::worstCaseContrast(double red, double green, double blue) {
    // Undoes the sRGB transfer curve, as luminance has to be summed from linear components.
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const double text = 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
    // Linear luminance of grey 0.14, which is white under black at 0.86: ((0.14 + 0.055) /
    // 1.055)^2.4 ≈ 0.0174. It is a fixed number, so it must be recomputed whenever glassDimming
    // changes.
    constexpr double background = 0.017389102368488733;
    // Max and min put the lighter side on top, so the ratio is at least 1. White text gives 1.05 /
    // 0.0674 ≈ 15.6, black text 0.0674 / 0.05 ≈ 1.35.
    return (std::max(text, background) + 0.05) / (std::min(text, background) + 0.05);
}

} // namespace keltoui
