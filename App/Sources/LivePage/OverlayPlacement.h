#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QSettings;

namespace livepage {

// Where the recording overlay sits, in the order of the settings picker.
enum class OverlayPosition { topCenter, topLeft, topRight, bottomLeft, bottomCenter, bottomRight, custom };

QString toString(OverlayPosition position);
std::optional<OverlayPosition> overlayPositionFromString(const QString& text);
// The German name shown in the settings picker.
QString title(OverlayPosition position);
QList<OverlayPosition> allOverlayPositions();

// One display as the placement sees it. Rectangles here count y upwards from the bottom edge of the
// primary display (the platform's screen coordinates of the original design): minY is the bottom
// edge, maxY the top edge.
struct DisplayInfo {
    QString name;
    QRectF frame;        // the whole display
    QRectF visibleFrame; // without panels and docks
    bool builtIn = false;
    bool operator==(const DisplayInfo&) const = default;
};

// Converts a rectangle between the desktop's y-down coordinates and the y-up coordinates above;
// `primaryHeight` is the height of the primary display. The conversion is its own inverse.
QRectF flipY(const QRectF& rect, double primaryHeight);

// The display choice of a recording indicator: "builtIn", "main", "active" or "name:<name>".
struct IndicatorScreen {
    enum class Kind { named, builtIn, main, active };
    Kind kind = Kind::builtIn;
    QString name;

    // The default for a missing text or one of none of the four forms.
    static IndicatorScreen fromStorage(const std::optional<QString>& text, IndicatorScreen fallback);
    QString storage() const;
    // The display for the choice, never none while `displays` is not empty: the first that
    // matches, else the first display. `pointer` is the mouse position (y up) for `active`.
    std::optional<DisplayInfo> resolve(const QList<DisplayInfo>& displays, QPointF pointer) const;
    bool operator==(const IndicatorScreen&) const = default;
};

// The overlay's settings, read afresh at every use; nothing is cached.
struct OverlaySettings {
    static constexpr const char* enabledKey = "overlayEnabled";
    static constexpr const char* positionKey = "overlayPosition";
    static constexpr const char* screenKey = "overlayScreen";
    static constexpr const char* customOriginKey = "overlayCustomOrigin";

    bool enabled = true;
    OverlayPosition position = OverlayPosition::topCenter;
    IndicatorScreen screen;
    QPointF customOrigin{0.5, 1.0};

    static OverlaySettings read(QSettings& settings);
    // What a drag stores: the fractions, the position "custom" and the display's name.
    static void storeDrag(QSettings& settings, QPointF fractions, const QString& displayName);
};

// The overlay panel's proposed origin (y up) for a position on a display's visible frame, with a
// margin of 10 points; `custom` places it by the stored fractions of the free span.
QPointF proposedOrigin(OverlayPosition position, const QRectF& visible, QSizeF size, QPointF fractions);

// The fractions a dragged panel frame `frame` stores for the visible frame it is on, each clamped
// to 0...1; 0.5 across and 1.0 up when the panel is not smaller than the frame in that direction.
QPointF draggedFractions(const QRectF& frame, const QRectF& visible);

// Moves `proposed` vertically clear of the indicator frames of other processes (read afresh by
// `frames` before each of at most four passes), then keeps it within the display's full frame.
// A frame counts when it comes within half the gap; the rectangle then goes `gap` above the frame
// when the display's vertical middle lies above the proposed rectangle's middle, else `gap` below.
QRectF keepClear(const QRectF& proposed, const QRectF& displayFrame, double gap,
                 const std::function<QList<QRectF>()>& frames);

} // namespace livepage
