/*
 * Flows child items into rows in the polish step: changes to children, spacing or width only call
 * polish(), and updatePolish then measures and places everything in one pass. measure and place
 * repeat the same wrapping rule and must change together, or the implicit height no longer fits
 * the positions.
 */
#include "FlowLayout.h"

#include <algorithm>
#include <limits>

namespace keltoui {

FlowLayout::FlowLayout(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayout::setSpacing(qreal spacing) {
    if (spacing_ == spacing) return;
    spacing_ = spacing;
    emit spacingChanged();
    polish();
}

QSizeF FlowLayout::measure(const QList<QSizeF>& sizes, qreal spacing, qreal limit) {
    qreal x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& s : sizes) {
        // The first item of a row never wraps, so one wider than the limit causes no empty row.
        // With limit 100, spacing 10 and widths 60, 30 and 40, the second ends at exactly 100 and
        // stays, while the third starts a new row.
        if (x > 0 && x + s.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        // Taken before the spacing is added, so the gap after a row's last item doesn't count.
        widest = std::max(widest, x + s.width());
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return {widest, y + rowHeight};
}

QList<QPointF> FlowLayout::place(const QList<QSizeF>& sizes, qreal spacing, const QRectF& bounds) {
    QList<QPointF> positions;
    positions.reserve(sizes.size());
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& s : sizes) {
        if (x > bounds.left() && x + s.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        positions.append({x, y});
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return positions;
}

void FlowLayout::itemChange(ItemChange change, const ItemChangeData& data) {
    if (change == ItemChildAddedChange) watch(data.item);
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) polish();
    QQuickItem::itemChange(change, data);
}

void FlowLayout::watch(QQuickItem* child) {
    // Follows implicit sizes, not actual ones: updatePolish sets the actual size, so following
    // that would let the layout trigger itself.
    connect(child, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
    connect(child, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
}

void FlowLayout::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // Height doesn't affect wrapping, and it changes whenever a new implicit height is applied.
    if (newGeometry.width() != oldGeometry.width()) polish();
}

void FlowLayout::componentComplete() {
    QQuickItem::componentComplete();
    polish();
}

void FlowLayout::updatePolish() {
    QList<QQuickItem*> items;
    QList<QSizeF> sizes;
    for (QQuickItem* child : childItems()) {
        // A Repeater is the source of items, not one of them.
        if (!child->isVisible() || child->inherits("QQuickRepeater")) continue;
        items.append(child);
        sizes.append({child->implicitWidth(), child->implicitHeight()});
    }
    // A width set from outside is the limit; our own implicit width is not a proposal.
    const qreal limit = widthValid() ? width() : std::numeric_limits<qreal>::infinity();
    const QSizeF size = measure(sizes, spacing_, limit);
    setImplicitSize(size.width(), size.height());
    // An infinite limit puts the right edge at infinity, so no item crosses it.
    const QList<QPointF> positions = place(sizes, spacing_, QRectF(0, 0, limit, size.height()));
    for (qsizetype i = 0; i < items.size(); ++i) {
        items[i]->setSize(sizes[i]);
        items[i]->setPosition(positions[i]);
    }
}

} // namespace keltoui
