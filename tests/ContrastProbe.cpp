#include "ContrastProbe.h"

#include "KeltoUI/Design/Tokens.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QUrl>
#include <cmath>

namespace testsupport {

namespace {

double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Target {
    QQuickItem* item;
    bool icon;
    QString label;
    QRect area; // in image pixels, inside every clip and the window
};

double effectiveOpacity(const QQuickItem* item) {
    double opacity = 1;
    for (; item; item = item->parentItem()) opacity *= item->opacity();
    return opacity;
}

// What the user can see of `item`: its bounds inside every clipping ancestor and the window.
QRect visibleArea(QQuickItem* item, const QQuickWindow* window, qreal scale) {
    QRectF area = item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    for (const QQuickItem* up = item->parentItem(); up; up = up->parentItem())
        if (up->clip()) area &= up->mapRectToScene(QRectF(0, 0, up->width(), up->height()));
    area &= QRectF(0, 0, window->width(), window->height());
    if (area.isEmpty()) return {};
    return QRectF(area.x() * scale, area.y() * scale, area.width() * scale, area.height() * scale).toAlignedRect();
}

QString textOf(const QQuickItem* item) {
    if (item->inherits("QQuickTextInput")) return item->property("displayText").toString();
    if (item->inherits("QQuickText") || item->inherits("QQuickTextEdit")) return item->property("text").toString();
    return {};
}

// Our own symbols and the icons of Qt's controls; logos and pictures are not icons.
bool isIcon(const QQuickItem* item) {
    if (!item->inherits("QQuickImage")) return false;
    const QUrl source = item->property("source").toUrl();
    if (source.isEmpty()) return false;
    if (item->inherits("QQuickIconImage") || item->inherits("QQuickColorImage")) return true;
    return source.scheme() == QLatin1String("image") && source.host() == QLatin1String("keltoicon") &&
           source.path().startsWith(QLatin1String("/icon/"));
}

// Disabled controls are exempt; a combo box's text sits in a field that is disabled whenever the
// box is not editable, so there the box decides.
bool active(const QQuickItem* item) {
    for (const QQuickItem* up = item; up; up = up->parentItem())
        if (up->inherits("QQuickComboBox")) return up->isEnabled();
    return item->isEnabled();
}

void collect(QQuickItem* item, const QQuickWindow* window, qreal scale, QList<Target>& out) {
    if (!item->isVisible() || !active(item) || effectiveOpacity(item) < 0.01) return;
    const QString text = textOf(item).trimmed();
    const bool icon = isIcon(item);
    if (!text.isEmpty() || icon) {
        const QRect area = visibleArea(item, window, scale);
        if (!area.isEmpty())
            out.append({item, icon, icon ? item->property("source").toUrl().toString() : text, area});
    }
    for (QQuickItem* child : item->childItems()) collect(child, window, scale, out);
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QTest::qWait(5);
    }
}

QImage grab(QQuickWindow* window) {
    settle(30);
    return window->grabWindow().convertToFormat(QImage::Format_RGB32);
}

QVariantList measureTargets(QQuickWindow* window, const QList<Target>& targets) {
    const QImage before = grab(window);
    // Targets whose areas do not touch are hidden together: one grab serves many of them.
    QList<QList<int>> batches;
    QList<QList<QRect>> batchAreas;
    for (int i = 0; i < targets.size(); ++i) {
        const QRect grown = targets[i].area.adjusted(-2, -2, 2, 2);
        int b = 0;
        for (; b < batches.size(); ++b) {
            bool free = true;
            for (const QRect& taken : batchAreas[b])
                if (taken.intersects(grown)) { free = false; break; }
            if (free) break;
        }
        if (b == batches.size()) {
            batches.append(QList<int>());
            batchAreas.append(QList<QRect>());
        }
        batches[b].append(i);
        batchAreas[b].append(grown);
    }
    QList<QImage> without(targets.size());
    for (const QList<int>& batch : batches) {
        QList<qreal> kept;
        for (int i : batch) {
            kept.append(targets[i].item->opacity());
            targets[i].item->setOpacity(0);
        }
        const QImage image = grab(window);
        for (int k = 0; k < batch.size(); ++k) {
            targets[batch[k]].item->setOpacity(kept[k]);
            without[batch[k]] = image;
        }
    }
    // Pixels that change on their own (a blinking cursor, a spinner) are not counted.
    const QImage after = grab(window);

    QVariantList readings;
    for (int i = 0; i < targets.size(); ++i) {
        const Target& t = targets[i];
        const QRect area = t.area & before.rect();
        double best = 1;
        QColor ink, ground;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                const QRgb shown = before.pixel(x, y);
                if (shown != after.pixel(x, y)) continue;
                const QRgb behind = without[i].pixel(x, y);
                if (shown == behind) continue;
                const double r = ContrastProbe::ratio(QColor(shown), QColor(behind));
                if (r > best || !ink.isValid()) {
                    best = std::max(best, r);
                    ink = QColor(shown);
                    ground = QColor(behind);
                }
            }
        }
        if (!ink.isValid()) { // drawn, but nowhere different from what is behind it
            const QRgb behind = without[i].pixel(area.center());
            ink = ground = QColor(behind);
        }
        readings.append(QVariantMap{
            {QStringLiteral("kind"), t.icon ? QStringLiteral("icon") : QStringLiteral("text")},
            {QStringLiteral("label"), t.label},
            {QStringLiteral("name"), t.item->objectName()},
            {QStringLiteral("ratio"), best},
            {QStringLiteral("required"), t.icon ? 3.0 : 4.5},
            {QStringLiteral("ink"), ink.name()},
            {QStringLiteral("ground"), ground.name()},
            {QStringLiteral("rect"), t.area},
        });
    }
    return readings;
}

bool hoverable(const QQuickItem* item) {
    return (item->inherits("QQuickAbstractButton") || item->inherits("QQuickComboBox")) &&
           item->property("hoverEnabled").toBool();
}

void collectHoverable(QQuickItem* item, QList<QQuickItem*>& out) {
    if (!item->isVisible() || !item->isEnabled() || effectiveOpacity(item) < 0.01) return;
    if (hoverable(item)) out.append(item);
    for (QQuickItem* child : item->childItems()) collectHoverable(child, out);
}

} // namespace

double ContrastProbe::luminance(QColor color) {
    return 0.2126 * channel(color.red()) + 0.7152 * channel(color.green()) + 0.0722 * channel(color.blue());
}

double ContrastProbe::ratio(const QColor& a, const QColor& b) {
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QVariantList ContrastProbe::measure(QQuickItem* root) {
    if (!root || !root->window()) return {};
    QQuickWindow* window = root->window();
    QList<Target> targets;
    collect(root, window, window->devicePixelRatio(), targets);
    return measureTargets(window, targets);
}

QVariantList ContrastProbe::measureHovered(QQuickItem* root) {
    if (!root || !root->window()) return {};
    QQuickWindow* window = root->window();
    QList<QQuickItem*> controls;
    collectHoverable(root, controls);
    QVariantList readings;
    for (QQuickItem* control : controls) {
        const QRect area = visibleArea(control, window, 1);
        if (area.isEmpty()) continue;
        QTest::mouseMove(window, area.center());
        settle(60);
        if (!control->property("hovered").toBool()) continue; // covered by something else
        QList<Target> targets;
        collect(control, window, window->devicePixelRatio(), targets);
        for (const QVariant& reading : measureTargets(window, targets)) {
            QVariantMap map = reading.toMap();
            map[QStringLiteral("label")] = map[QStringLiteral("label")].toString() + QStringLiteral(" (hovered)");
            readings.append(map);
        }
    }
    QTest::mouseMove(window, QPoint(0, 0));
    settle(30);
    return readings;
}

QStringList ContrastProbe::failures(const QVariantList& readings) {
    QStringList lines;
    for (const QVariant& reading : readings) {
        const QVariantMap r = reading.toMap();
        if (r[QStringLiteral("ratio")].toDouble() >= r[QStringLiteral("required")].toDouble()) continue;
        const QRect rect = r[QStringLiteral("rect")].toRect();
        lines << QStringLiteral("%1 \"%2\" %3: %4:1 (%5 on %6, needs %7:1) at %8,%9")
                     .arg(r[QStringLiteral("kind")].toString(), r[QStringLiteral("label")].toString(),
                          r[QStringLiteral("name")].toString())
                     .arg(r[QStringLiteral("ratio")].toDouble(), 0, 'f', 2)
                     .arg(r[QStringLiteral("ink")].toString(), r[QStringLiteral("ground")].toString())
                     .arg(r[QStringLiteral("required")].toDouble())
                     .arg(rect.x())
                     .arg(rect.y());
    }
    return lines;
}

void ContrastProbe::applyStartAppearance() {
    const QString wanted = qEnvironmentVariable("VESKARA_TEST_APPEARANCE");
    if (!wanted.isEmpty()) keltoui::Tokens::shared().apply(wanted);
}

void ContrastProbe::registerForQml() {
    static ContrastProbe* probe = nullptr;
    if (probe) return;
    probe = new ContrastProbe;
    qmlRegisterSingletonInstance("ContrastProbe", 1, 0, "Contrast", probe);
}

} // namespace testsupport
