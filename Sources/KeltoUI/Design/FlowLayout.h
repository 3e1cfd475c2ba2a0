#pragma once

#include <QList>
#include <QPointF>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// Places its visible children left to right at their implicit sizes, starting a new row when
// the next child would cross the right edge; rows top-aligned, `spacing` between items and rows.
// With no width set it measures everything on one row.
class FlowLayout : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    explicit FlowLayout(QQuickItem* parent = nullptr);

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);

    // Size of the items flowed under a width limit (infinity: one row).
    static QSizeF measure(const QList<QSizeF>& sizes, qreal spacing, qreal limit);
    // Top-left corner of each item inside `bounds`.
    static QList<QPointF> place(const QList<QSizeF>& sizes, qreal spacing, const QRectF& bounds);

signals:
    void spacingChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;
    void componentComplete() override;

private:
    void watch(QQuickItem* child);

    qreal spacing_ = 0;
};

} // namespace keltoui
