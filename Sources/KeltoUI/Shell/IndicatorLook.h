#pragma once

#include <QList>
#include <QString>
#include <optional>

class QSettings;

namespace keltoui {

// How the floating indicators look: solid black or dark glass. Stored under "indicatorLook" in the
// application's settings; anything but the two raw values reads as `solid`.
enum class IndicatorLook { solid, glass };

namespace IndicatorLooks {

inline constexpr const char* storageKey = "indicatorLook";
// The opacity of the glass look's black layer.
inline constexpr double glassDimming = 0.86;

QList<IndicatorLook> allCases();
QString toString(IndicatorLook look);
std::optional<IndicatorLook> fromString(const QString& raw); // exact, case-sensitive
// "Schwarz", "Glas" (translated).
QString title(IndicatorLook look);
// The stored look (QSettings() when none is given).
IndicatorLook current();
IndicatorLook current(const QSettings& settings);

// WCAG 2 contrast ratio of an sRGB text colour (components 0…1) against the brightest background
// the glass look can show (a white backdrop seen through black at 0.86).
double worstCaseContrast(double red, double green, double blue);

} // namespace IndicatorLooks
} // namespace keltoui
