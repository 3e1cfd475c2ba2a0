#pragma once

#include <QColor>
#include <QFont>
#include <QQuickPaintedItem>
#include <QTextLayout>
#include <QtQml/qqmlregistration.h>

namespace app {

// Draws one block's marked text: plain characters with styled ranges (emphasis, code, person,
// meeting and date marks), laid out by QTextLayout. No markup is ever interpreted here, so text
// from outside cannot turn into rich text. linkAt() tells which link lies under a point.
class MarkedText : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QVariantList runs READ runs WRITE setRuns NOTIFY runsChanged)
    Q_PROPERTY(QFont font READ font WRITE setFont NOTIFY fontChanged)
    Q_PROPERTY(qreal lineSpacing MEMBER lineSpacing_ NOTIFY fontChanged)
    // The plain text's colour; unset: ink.
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // Counts the layouts, so that what is placed over a run (runRect) follows a new one.
    Q_PROPERTY(int layoutRevision READ layoutRevision NOTIFY laidOut)

public:
    explicit MarkedText(QQuickItem* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    const QVariantList& runs() const { return runs_; }
    void setRuns(const QVariantList& runs);
    const QFont& font() const { return font_; }
    void setFont(const QFont& font);
    QColor color() const { return color_; }
    void setColor(const QColor& color);

    int layoutRevision() const { return layoutRevision_; }

    Q_INVOKABLE QString linkAt(qreal x, qreal y) const;
    // Where the characters [start, start + length) are drawn, on the line where they begin.
    Q_INVOKABLE QRectF runRect(int start, int length) const;
    void paint(QPainter* painter) override;

signals:
    void textChanged();
    void runsChanged();
    void fontChanged();
    void colorChanged();
    void laidOut();

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;

private:
    void relayout();

    QString text_;
    QVariantList runs_;
    QFont font_;
    qreal lineSpacing_ = 0;
    QColor color_;
    QTextLayout layout_;
    int layoutRevision_ = 0;
};

} // namespace app
