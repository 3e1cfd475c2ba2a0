#pragma once

#include "Palette.h"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace keltoui {

// Eight tag colours chosen by the lowest three bits of a colour index (8 is 0, -1 is 7).
class TagPalette : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QStringList names READ names CONSTANT)
public:
    using QObject::QObject;

    static LightDark values(int index);
    // The entry's colour for the appearance being drawn; views pass Tokens.dark.
    Q_INVOKABLE static QColor color(int index, bool dark);
    // "Grün", "Blau", ... in index order, translated when a translation is installed.
    static QStringList names();
    // A `side` x `side` transparent square with a disc inset by side/12 on every side (10 in 12),
    // always in the light value: for menus drawn outside the themed views.
    static QImage swatchImage(int index, int side = 12);
};

// "image://tagswatch/<index>": the swatch as an image for views and menus.
class TagSwatchProvider : public QQuickImageProvider {
public:
    TagSwatchProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace keltoui
