/*
 * Gives tags one of eight colours by index and draws them as round swatches for QML image
 * requests. requestImage() reads the index from the id and leaves the drawing to swatchImage(),
 * which looks up its colour through values().
 */
#include "TagPalette.h"

#include <QCoreApplication>
#include <QPainter>

namespace keltoui {

namespace {
// The order is shared with names(): entry and name at the same position belong together.
constexpr LightDark entries[8] = {
    {0x3E9A55, 0x5CC277}, {0x2F78D0, 0x5E9FEA}, {0xD2456A, 0xEC7391}, {0xD8961A, 0xF0B545},
    {0x8650C8, 0xA87FE3}, {0x1E9C93, 0x45C2B8}, {0xDE6A26, 0xF28C4F}, {0x6E7781, 0x9AA3AD},
};
} // namespace

LightDark TagPalette::values(int index) {
    // Any int lands in 0 to 7, so 8 gives entry 0 again and the array is never overrun.
    return entries[index & 7]; // two's complement: -1 & 7 == 7
}

QColor TagPalette::color(int index, bool dark) {
    const LightDark v = values(index);
    return Palette::fromRgb(dark ? v.dark : v.light);
}

QStringList TagPalette::names() {
    return {
        QCoreApplication::translate("KeltoUI", "Grün"),   QCoreApplication::translate("KeltoUI", "Blau"),
        QCoreApplication::translate("KeltoUI", "Pink"),   QCoreApplication::translate("KeltoUI", "Gelb"),
        QCoreApplication::translate("KeltoUI", "Lila"),   QCoreApplication::translate("KeltoUI", "Türkis"),
        QCoreApplication::translate("KeltoUI", "Orange"), QCoreApplication::translate("KeltoUI", "Grau"),
    };
}

QImage TagPalette::swatchImage(int index, int side) {
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels; without this the corners around the circle would show
    // them.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::fromRgb(values(index).light));
    // For a side of 12 the margin is 1 and the circle 10 wide.
    const qreal inset = side / 12.0;
    painter.drawEllipse(QRectF(inset, inset, side - 2 * inset, side - 2 * inset));
    return image;
}

TagSwatchProvider::TagSwatchProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage TagSwatchProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize) {
    // The width alone decides, as swatches are square. An id that is no number reads as index 0.
    const int side = requestedSize.width() > 0 ? requestedSize.width() : 12;
    const QImage image = TagPalette::swatchImage(id.toInt(), side);
    if (size) *size = image.size();
    return image;
}

} // namespace keltoui
