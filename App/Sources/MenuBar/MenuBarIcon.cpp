#include "MenuBarIcon.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

namespace app::MenuBarIcon {

Layout layout(qreal lettersWidth) {
    const qreal x = (width - lettersWidth - gap - barWidth) * 0.5;
    return {x, x + lettersWidth + gap};
}

QImage image(State state, const Colors& colors, qreal scale, const QFont* letters) {
    QFont font;
    if (letters) {
        font = *letters;
    } else {
        font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPointSizeF(12);
        font.setBold(true);
    }
    QImage image(qRound(width * scale), qRound(height * scale), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(scale);
    image.fill(Qt::transparent);

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // Points are the image's logical pixels: the font's point size becomes its pixel size.
    QFont drawn = font;
    const qreal points = font.pointSizeF() > 0 ? font.pointSizeF() : 12.0;
    drawn.setPixelSize(std::max(1, qRound(points)));
    const QFontMetricsF metrics(drawn);
    const qreal lettersWidth = metrics.horizontalAdvance(QStringLiteral("vk"));
    const Layout at = layout(lettersWidth);
    // The text's line box starts 2 pt above the bottom edge; its baseline lies a descent higher.
    const qreal baseline = height - 2.0 - metrics.descent();
    painter.setFont(drawn);
    painter.setPen(colors.label);
    painter.drawText(QPointF(at.lettersX, baseline), QStringLiteral("vk"));
    painter.setPen(Qt::NoPen);
    const qreal barTop = height - barBottom - barHeight; // y down
    switch (state) {
    case State::ready:
        painter.fillRect(QRectF(at.barLeft, barTop, barWidth, barHeight), colors.label);
        break;
    case State::recording:
        painter.fillRect(QRectF(at.barLeft, barTop, barWidth, barHeight), colors.ribbon);
        break;
    case State::processing:
        painter.setBrush(colors.secondary);
        for (int i = 0; i < 3; ++i)
            painter.drawEllipse(QRectF(at.barLeft + i * dotStep, height - barBottom - dotSize, dotSize, dotSize));
        break;
    }
    return image;
}

} // namespace app::MenuBarIcon

namespace app {

MenuBarIcon::State menuBarState(RecorderPhaseForIcon phase, bool separationRunning, bool summaryRunning) {
    switch (phase) {
    case RecorderPhaseForIcon::recording: return MenuBarIcon::State::recording;
    case RecorderPhaseForIcon::starting:
    case RecorderPhaseForIcon::finishing: return MenuBarIcon::State::processing;
    case RecorderPhaseForIcon::idle: break;
    }
    return separationRunning || summaryRunning ? MenuBarIcon::State::processing : MenuBarIcon::State::ready;
}

} // namespace app
