#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QQuickImageProvider>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace keltoui {

// Our small SVG icon set. Views name icons by the symbol names the application uses
// ("xmark", "pencil", ...) or by our own file names ("close", "edit", ...); one map turns
// either into a file of the set. Provider logos are SVG files of their own.
class Icons : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;

    // The resource file of an icon name, or nothing for a name outside the set.
    static std::optional<QString> file(const QString& name);
    // The resource file of a provider logo "<name>.svg", or nothing when it is not shipped.
    static std::optional<QString> logoFile(const QString& name);

    // "image://keltoicon/..." for the icon in `color`; empty for an unknown name.
    Q_INVOKABLE static QUrl source(const QString& name, const QColor& color);
    // The logo in its own colours, or tinted with `color` when the logo is drawn as a template
    // ("openai"); empty when the logo is missing or does not read as an image.
    Q_INVOKABLE static QUrl logoSource(const QString& name, const QColor& color);

    // Renders an SVG file at `size`, every opaque pixel in `tint` when one is given.
    static QImage render(const QString& file, QSize size, std::optional<QColor> tint);
};

// Serves "image://keltoicon/icon/<name>/<rrggbbaa>" and "image://keltoicon/logo/<name>[/<rrggbbaa>]".
class IconProvider : public QQuickImageProvider {
public:
    IconProvider();
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;
};

} // namespace keltoui
