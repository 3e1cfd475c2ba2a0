/*
 * Turns a list of text runs into wrapped lines and paints them, with the hits set off by their own
 * colours. A change of runs, style or width ends in the same relayout step, which rebuilds the
 * whole layout and reports line count and implicit height. Painting only draws that finished
 * layout, so it does no wrapping of its own.
 */
#include "App/Sources/History/SnippetText.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

namespace app {

SnippetText::SnippetText(QQuickItem* parent) : QQuickPaintedItem(parent) {
    // The colours and the line limit are MEMBER properties with no setter here; their writes emit
    // this signal, so this connection is what makes them take effect.
    connect(this, &SnippetText::styleChanged, this, &SnippetText::relayout);
}

void SnippetText::setRuns(const QVariantList& runs) {
    if (runs_ == runs) return;
    runs_ = runs;
    text_.clear();
    for (const QVariant& run : runs_)
        text_ += run.toMap().value(QStringLiteral("text")).toString();
    emit runsChanged();
    relayout();
}

void SnippetText::setFont(const QFont& font) {
    if (font_ == font) return;
    font_ = font;
    emit styleChanged();
}

QStringList SnippetText::hits() const {
    QStringList out;
    for (const QVariant& run : runs_) {
        const QVariantMap map = run.toMap();
        if (map.value(QStringLiteral("hit")).toBool()) out << map.value(QStringLiteral("text")).toString();
    }
    return out;
}

void SnippetText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    // Relayout sets the implicit height, which can come back here as a new height; reacting to
    // width alone keeps that from starting another pass.
    if (newGeometry.width() != oldGeometry.width()) relayout();
}

void SnippetText::relayout() {
    // Line breaks and other control characters of the stored text are drawn as spaces.
    QString shown = text_;
    // One character replaces one character, so the offsets counted below from the unchanged runs
    // still fit the shown text.
    for (QChar& ch : shown)
        if (ch.category() == QChar::Other_Control || ch == QChar::LineSeparator || ch == QChar::ParagraphSeparator)
            ch = QLatin1Char(' ');
    layout_.clearLayout();
    layout_.setText(shown);
    layout_.setFont(font_);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    QList<QTextLayout::FormatRange> formats;
    // Runs "ab" and "cd" with the second a hit give one range with start 2 and length 2.
    int at = 0;
    for (const QVariant& run : runs_) {
        const QVariantMap map = run.toMap();
        const int length = int(map.value(QStringLiteral("text")).toString().size());
        if (map.value(QStringLiteral("hit")).toBool() && length > 0) {
            QTextLayout::FormatRange range;
            range.start = at;
            range.length = length;
            range.format.setBackground(hitBackground_);
            range.format.setForeground(hitColor_);
            formats.append(range);
        }
        at += length;
    }
    layout_.setFormats(formats);
    // An item that has no width yet is laid out one unit wide.
    const qreal lineWidth = std::max<qreal>(1, width());
    qreal y = 0;
    int lines = 0;
    layout_.beginLayout();
    for (;;) {
        QTextLine line = layout_.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
        // Lines after the last shown one are never made, so the rest is not drawn.
        if (++lines == maximumLineCount_) break;
    }
    layout_.endLayout();
    lineCount_ = lines;
    setImplicitHeight(std::ceil(y));
    emit laidOut();
    update();
}

void SnippetText::paint(QPainter* painter) {
    painter->setPen(color_);
    layout_.draw(painter, QPointF(0, 0), {}, QRectF(0, 0, width(), height()));
}

} // namespace app
