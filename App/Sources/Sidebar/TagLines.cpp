#include "App/Sources/Sidebar/TagLines.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <cmath>

namespace app {

QFont TagLines::chipFont() {
    QFont font = QGuiApplication::font();
    font.setPixelSize(12);
    return font;
}

int TagLines::fitting(const QStringList& names, double width, int rows, double spacing) {
    const QFontMetricsF metrics(chipFont());
    return fitting(names, width, rows, spacing, [&](const QString& name) { return metrics.horizontalAdvance(name); });
}

int TagLines::fitting(const QStringList& names, double width, int rows, double spacing,
                      const std::function<double(const QString&)>& textWidth) {
    // Room kept free after the last chip of the last line for the "Mehr" button.
    constexpr double moreButton = 44;
    int line = 1;
    double x = 0;
    for (int i = 0; i < names.size(); ++i) {
        const double chip = std::ceil(textWidth(names[i])) + 30;
        if (x > 0 && x + chip > width) {
            ++line;
            x = 0;
        }
        if (line > rows) return i;
        if (line == rows && i != names.size() - 1 && x + chip + spacing + moreButton > width) return i;
        x += chip + spacing;
    }
    return int(names.size());
}

} // namespace app
