#pragma once

#include <QColor>
#include <QObject>
#include <QVariantList>

class QQuickItem;

namespace testsupport {

// Measures the contrast of what a window shows, from its pixels: every visible text and icon under
// an item is located, the window is grabbed with and without it, and the pixel that changed most
// gives the text's or icon's colour against what lies behind it (WCAG 2 relative luminance).
// Text needs 4.5:1, icons 3:1; disabled controls are exempt, as WCAG exempts inactive ones.
// Registered for QML as the singleton `Contrast` of the module "ContrastProbe".
class ContrastProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // WCAG 2 relative luminance of an opaque sRGB colour, and the ratio (L1 + 0.05) / (L2 + 0.05).
    static double luminance(QColor color);
    Q_INVOKABLE static double ratio(const QColor& a, const QColor& b);

    // One reading per visible, enabled text or icon under `root`: a map with "kind" ("text" or
    // "icon"), "label" (the text, or the icon's source), "ratio", "required", "ink", "ground" and
    // "rect". A text drawn without a single pixel that differs from its ground reads 1.
    Q_INVOKABLE QVariantList measure(QQuickItem* root);
    // The same, but with the pointer resting on each hoverable control under `root` in turn, which
    // is measured while it is hovered.
    Q_INVOKABLE QVariantList measureHovered(QQuickItem* root);
    // A line for each reading below its requirement; empty when all pass.
    Q_INVOKABLE static QStringList failures(const QVariantList& readings);

    // Registers one probe as `Contrast` in the QML module "ContrastProbe" (once per program).
    static void registerForQml();
    // Applies the appearance VESKARA_TEST_APPEARANCE names ("light" or "dark"), if any, the way a
    // stored choice is applied at start-up: before the first view is made. Call after
    // keltoui::startUp().
    static void applyStartAppearance();
};

} // namespace testsupport
