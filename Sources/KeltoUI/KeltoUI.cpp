#include "KeltoUI.h"

#include "Account/ZenthState.h"
#include "Brand.h"
#include "Fonts.h"
#include "Icons.h"
#include "SystemAppearance.h"
#include "TagPalette.h"
#include "Tokens.h"

#include <QCoreApplication>
#include <QDesktopServices>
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
    // The account's web sign-in opens in the desktop's browser.
    ZenthState::setDefaultOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
}

} // namespace keltoui
