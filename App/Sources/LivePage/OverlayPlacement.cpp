#include "OverlayPlacement.h"

#include <QCoreApplication>
#include <QSettings>
#include <algorithm>

namespace livepage {

namespace {

struct PositionName {
    OverlayPosition position;
    const char* raw;
    const char* title;
};

constexpr PositionName positionNames[] = {
    {OverlayPosition::topCenter, "topCenter", QT_TRANSLATE_NOOP("RecordingOverlay", "Oben Mitte")},
    {OverlayPosition::topLeft, "topLeft", QT_TRANSLATE_NOOP("RecordingOverlay", "Oben links")},
    {OverlayPosition::topRight, "topRight", QT_TRANSLATE_NOOP("RecordingOverlay", "Oben rechts")},
    {OverlayPosition::bottomLeft, "bottomLeft", QT_TRANSLATE_NOOP("RecordingOverlay", "Unten links")},
    {OverlayPosition::bottomCenter, "bottomCenter", QT_TRANSLATE_NOOP("RecordingOverlay", "Unten Mitte")},
    {OverlayPosition::bottomRight, "bottomRight", QT_TRANSLATE_NOOP("RecordingOverlay", "Unten rechts")},
    {OverlayPosition::custom, "custom", QT_TRANSLATE_NOOP("RecordingOverlay", "Eigene Position")},
};

const PositionName& entry(OverlayPosition position) {
    return *std::find_if(std::begin(positionNames), std::end(positionNames),
                         [&](const PositionName& p) { return p.position == position; });
}

// A number stored in the settings: a real number or a text that reads as one (the INI file keeps
// lists as texts).
std::optional<double> number(const QVariant& value) {
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
        value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float)
        return value.toDouble();
    if (value.typeId() == QMetaType::QString) {
        bool ok = false;
        const double d = value.toString().toDouble(&ok);
        if (ok) return d;
    }
    return std::nullopt;
}

} // namespace

QString toString(OverlayPosition position) {
    return QString::fromLatin1(entry(position).raw);
}

std::optional<OverlayPosition> overlayPositionFromString(const QString& text) {
    for (const auto& p : positionNames)
        if (text == QLatin1String(p.raw)) return p.position;
    return std::nullopt;
}

QString title(OverlayPosition position) {
    return QCoreApplication::translate("RecordingOverlay", entry(position).title);
}

QList<OverlayPosition> allOverlayPositions() {
    QList<OverlayPosition> all;
    for (const auto& p : positionNames)
        all.append(p.position);
    return all;
}

QRectF flipY(const QRectF& rect, double primaryHeight) {
    return QRectF(rect.x(), primaryHeight - rect.y() - rect.height(), rect.width(), rect.height());
}

IndicatorScreen IndicatorScreen::fromStorage(const std::optional<QString>& text, IndicatorScreen fallback) {
    if (!text) return fallback;
    if (*text == QLatin1String("builtIn")) return {Kind::builtIn, {}};
    if (*text == QLatin1String("main")) return {Kind::main, {}};
    if (*text == QLatin1String("active")) return {Kind::active, {}};
    if (text->startsWith(QLatin1String("name:"))) return {Kind::named, text->mid(5)};
    return fallback;
}

QString IndicatorScreen::storage() const {
    switch (kind) {
    case Kind::builtIn:
        return QStringLiteral("builtIn");
    case Kind::main:
        return QStringLiteral("main");
    case Kind::active:
        return QStringLiteral("active");
    case Kind::named:
        return QStringLiteral("name:") + name;
    }
    return {};
}

std::optional<DisplayInfo> IndicatorScreen::resolve(const QList<DisplayInfo>& displays,
                                                    QPointF pointer) const {
    if (displays.isEmpty()) return std::nullopt;
    for (const DisplayInfo& d : displays) {
        switch (kind) {
        case Kind::named:
            if (d.name == name) return d;
            break;
        case Kind::builtIn:
            if (d.builtIn) return d;
            break;
        case Kind::active:
            // The frame's edges count as inside at the bottom and left only, as a half-open box.
            if (pointer.x() >= d.frame.left() && pointer.x() < d.frame.right() &&
                pointer.y() >= d.frame.top() && pointer.y() < d.frame.bottom())
                return d;
            break;
        case Kind::main:
            return d;
        }
    }
    return displays.first();
}

OverlaySettings OverlaySettings::read(QSettings& settings) {
    OverlaySettings s;
    const QVariant enabled = settings.value(enabledKey);
    // Only a stored "false" switches the panel off; anything that is not a Boolean counts as true.
    if (enabled.typeId() == QMetaType::Bool)
        s.enabled = enabled.toBool();
    else if (enabled.typeId() == QMetaType::QString)
        s.enabled = enabled.toString() != QLatin1String("false");
    const QVariant position = settings.value(positionKey);
    if (position.typeId() == QMetaType::QString)
        s.position = overlayPositionFromString(position.toString()).value_or(OverlayPosition::topCenter);
    const QVariant screen = settings.value(screenKey);
    s.screen = IndicatorScreen::fromStorage(
        screen.typeId() == QMetaType::QString ? std::optional(screen.toString()) : std::nullopt, {});
    const QVariant origin = settings.value(customOriginKey);
    if (origin.canConvert<QVariantList>() && origin.typeId() != QMetaType::QString) {
        const QVariantList list = origin.toList();
        // A list with fewer than two entries, or a non-number in it, keeps the default.
        if (list.size() >= 2) {
            const auto fx = number(list[0]);
            const auto fy = number(list[1]);
            bool allNumbers = true;
            for (const QVariant& v : list)
                allNumbers = allNumbers && number(v).has_value();
            if (fx && fy && allNumbers) s.customOrigin = {*fx, *fy};
        }
    }
    return s;
}

void OverlaySettings::storeDrag(QSettings& settings, QPointF fractions, const QString& displayName) {
    settings.setValue(customOriginKey, QVariantList{fractions.x(), fractions.y()});
    settings.setValue(positionKey, toString(OverlayPosition::custom));
    settings.setValue(screenKey, IndicatorScreen{IndicatorScreen::Kind::named, displayName}.storage());
}

QPointF proposedOrigin(OverlayPosition position, const QRectF& v, QSizeF size, QPointF fractions) {
    const double w = size.width();
    const double h = size.height();
    const double margin = 10;
    const double minX = v.left(), maxX = v.right(), minY = v.top(), maxY = v.bottom();
    const double midX = v.center().x();
    switch (position) {
    case OverlayPosition::topCenter:
        return {midX - w / 2, maxY - h - margin};
    case OverlayPosition::topLeft:
        return {minX + margin, maxY - h - margin};
    case OverlayPosition::topRight:
        return {maxX - w - margin, maxY - h - margin};
    case OverlayPosition::bottomLeft:
        return {minX + margin, minY + margin};
    case OverlayPosition::bottomCenter:
        return {midX - w / 2, minY + margin};
    case OverlayPosition::bottomRight:
        return {maxX - w - margin, minY + margin};
    case OverlayPosition::custom:
        return {minX + fractions.x() * (v.width() - w), minY + fractions.y() * (v.height() - h)};
    }
    return {};
}

QPointF draggedFractions(const QRectF& f, const QRectF& v) {
    double fx = v.width() > f.width() ? (f.left() - v.left()) / (v.width() - f.width()) : 0.5;
    double fy = v.height() > f.height() ? (f.top() - v.top()) / (v.height() - f.height()) : 1.0;
    return {std::clamp(fx, 0.0, 1.0), std::clamp(fy, 0.0, 1.0)};
}

QRectF keepClear(const QRectF& proposed, const QRectF& display, double gap,
                 const std::function<QList<QRectF>()>& frames) {
    QRectF r = proposed;
    // Which way to move is decided once, by where the rectangle was proposed.
    const bool displayMiddleAbove = display.center().y() > proposed.center().y();
    for (int pass = 0; pass < 4; ++pass) {
        const QList<QRectF> others = frames ? frames() : QList<QRectF>{};
        const QRectF* hit = nullptr;
        for (const QRectF& other : others) {
            const QRectF grown = other.adjusted(-gap / 2, -gap / 2, gap / 2, gap / 2);
            // Open intersection: rectangles that only touch do not overlap.
            if (grown.left() < r.right() && r.left() < grown.right() && grown.top() < r.bottom() &&
                r.top() < grown.bottom()) {
                hit = &other;
                break;
            }
        }
        if (!hit) break;
        if (displayMiddleAbove)
            r.moveTop(hit->bottom() + gap); // above the frame (y up: its maxY)
        else
            r.moveTop(hit->top() - gap - r.height()); // below it
    }
    if (r.top() < display.top()) r.moveTop(display.top());
    if (r.bottom() > display.bottom()) r.moveTop(display.bottom() - r.height());
    return r;
}

} // namespace livepage
