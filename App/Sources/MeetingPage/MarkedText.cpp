#include "App/Sources/MeetingPage/MarkedText.h"

#include "KeltoUI/Design/Fonts.h"
#include "KeltoUI/Design/Tokens.h"

#include <QPainter>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace app {

MarkedText::MarkedText(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
    connect(&keltoui::Tokens::shared(), &keltoui::Tokens::changed, this, [this] {
        relayout();
        update();
    });
    connect(this, &MarkedText::fontChanged, this, &MarkedText::relayout);
}

void MarkedText::setText(const QString& text) {
    if (text_ == text) return;
    text_ = text;
    relayout();
    emit textChanged();
}

void MarkedText::setRuns(const QVariantList& runs) {
    runs_ = runs;
    relayout();
    emit runsChanged();
}

void MarkedText::setFont(const QFont& font) {
    if (font_ == font) return;
    font_ = font;
    emit fontChanged();
}

void MarkedText::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickPaintedItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) relayout();
}

void MarkedText::setColor(const QColor& color) {
    if (color == color_) return;
    color_ = color;
    relayout();
    emit colorChanged();
}

void MarkedText::relayout() {
    const auto& tokens = keltoui::Tokens::shared();
    QList<QTextLayout::FormatRange> formats;
    for (const QVariant& value : runs_) {
        const QVariantMap run = value.toMap();
        QTextCharFormat f;
        f.setForeground(color_.isValid() ? color_ : tokens.ink());
        if (run.value("strong").toBool()) f.setFontWeight(QFont::Bold);
        if (run.value("emphasis").toBool()) f.setFontItalic(true);
        if (run.value("code").toBool()) f.setFontFamilies({keltoui::Fonts::typewriterFamily()});
        const QString style = run.value("style").toString();
        QColor back;
        if (style == u"meeting") {
            f.setForeground(tokens.ribbon());
            f.setFontFamilies({keltoui::Fonts::typewriterFamily()});
            f.setFontPointSize(12);
        } else if (style == u"person") {
            back = tokens.ribbon();
            back.setAlphaF(0.18f);
        } else if (style == u"newPerson") {
            back = tokens.ribbon();
            back.setAlphaF(0.08f);
            f.setUnderlineStyle(QTextCharFormat::DotLine);
            f.setUnderlineColor(tokens.graphite());
        }
        if (run.value("date").toBool()) {
            back = tokens.graphite();
            back.setAlphaF(0.18f);
        }
        if (back.isValid()) f.setBackground(back);
        formats << QTextLayout::FormatRange{run.value("start").toInt(), run.value("length").toInt(), f};
    }
    layout_.clearLayout();
    layout_.setText(text_);
    layout_.setFont(font_);
    layout_.setFormats(formats);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout_.setTextOption(option);
    const qreal lineWidth = width() > 0 ? width() : 1e6;
    qreal y = 0, widest = 0;
    layout_.beginLayout();
    for (QTextLine line = layout_.createLine(); line.isValid(); line = layout_.createLine()) {
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(0, y));
        y += line.height() + lineSpacing_;
        widest = std::max(widest, line.naturalTextWidth());
    }
    layout_.endLayout();
    setImplicitWidth(std::ceil(widest));
    setImplicitHeight(std::ceil(std::max<qreal>(0, y - lineSpacing_)));
    ++layoutRevision_;
    emit laidOut();
    update();
}

QString MarkedText::linkAt(qreal x, qreal y) const {
    for (int i = 0; i < layout_.lineCount(); ++i) {
        const QTextLine line = layout_.lineAt(i);
        if (y < line.y() || y > line.y() + line.height()) continue;
        const int position = line.xToCursor(x, QTextLine::CursorOnCharacter);
        for (const QVariant& value : runs_) {
            const QVariantMap run = value.toMap();
            const int start = run.value("start").toInt();
            if (position >= start && position < start + run.value("length").toInt()) return run.value("link").toString();
        }
    }
    return {};
}

QRectF MarkedText::runRect(int start, int length) const {
    const QTextLine line = layout_.lineForTextPosition(start);
    if (!line.isValid() || length <= 0) return {};
    const int end = std::min(start + length, line.textStart() + line.textLength());
    const qreal left = line.cursorToX(start);
    const qreal right = line.cursorToX(end);
    return QRectF(std::min(left, right), line.y(), std::abs(right - left), line.height());
}

void MarkedText::paint(QPainter* painter) {
    painter->setPen(color_.isValid() ? color_ : keltoui::Tokens::shared().ink());
    layout_.draw(painter, QPointF(0, 0));
}

} // namespace app
