#include "KeltoUI.h"

#include "AccessibleTree.h"
#include "Account/ZenthState.h"
#include "Brand.h"
#include "Fonts.h"
#include "Icons.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/TitleBarDoubleClick.h"
#include "SystemAppearance.h"
#include "TagPalette.h"
#include "TitleBarControls.h"
#include "Tokens.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLocale>
#include <QQmlEngine>
#include <QTranslator>
#include <utility>

namespace keltoui {

void setUpEngine(QQmlEngine& engine) {
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("tagswatch"), new TagSwatchProvider);
    engine.addImageProvider(QStringLiteral("keltoicon"), new IconProvider);
}

void installLanguage(const QString& wanted) {
    const QString code =
        wanted.isEmpty() ? resolveLanguage(currentLanguage(), QLocale::system().uiLanguages()) : wanted;
    setRunningLanguage(code);
    static QTranslator* english = nullptr;
    if (english) {
        QCoreApplication::removeTranslator(english);
        delete std::exchange(english, nullptr);
    }
    if (code != QStringLiteral("en")) return;
    english = new QTranslator;
    if (english->load(QStringLiteral(":/i18n/keltoui_en.qm")))
        QCoreApplication::installTranslator(english);
    else
        delete std::exchange(english, nullptr);
}

void startUp(const Brand& brand) {
    Brand::setCurrent(brand);
    installLanguage();
    Fonts::registerFonts();
    Tokens& tokens = Tokens::shared();
    tokens.applyStored();
    tokens.follow(new SystemAppearance(QDBusConnection::sessionBus(), QCoreApplication::instance()));
    // The account's web sign-in opens in the desktop's browser.
    ZenthState::setDefaultOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // Controls in a self-drawn title bar keep their double clicks.
    TitleBarDoubleClick::setControlTest(&TitleBarControls::isControlAt);
    // Hidden items stay out of what screen readers read.
    AccessibleTree::install();
}

} // namespace keltoui
