#include "KeltoUI.h"

#include "Brand.h"
#include "Fonts.h"
#include "Icons.h"
#include "SystemAppearance.h"
#include "TagPalette.h"
#include "Tokens.h"

#include <QCoreApplication>
#include <QQmlEngine>

namespace keltoui {

void setUpEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("tagswatch"), new TagSwatchProvider);
    engine.addImageProvider(QStringLiteral("keltoicon"), new IconProvider);
}

void startUp(const Brand& brand) {
    Brand::setCurrent(brand);
    Fonts::registerFonts();
    Tokens& tokens = Tokens::shared();
    tokens.applyStored();
    tokens.follow(new SystemAppearance(QDBusConnection::sessionBus(), QCoreApplication::instance()));
}

} // namespace keltoui
