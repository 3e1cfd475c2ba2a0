#include "KeltoUI.h"

#include "KeltoUI/Design/AccessibleTree.h"
#include "KeltoUI/Design/ButtonKeys.h"
#include "Account/ZenthState.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/Design/Fonts.h"
#include "KeltoUI/Design/Icons.h"
#include "KeltoUI/Shell/AppLanguage.h"
#include "KeltoUI/Shell/TitleBarDoubleClick.h"
#include "KeltoUI/Design/SystemAppearance.h"
#include "KeltoUI/Design/TagPalette.h"
#include "KeltoUI/Shell/TitleBarControls.h"
#include "KeltoUI/Design/Tokens.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlAbstractUrlInterceptor>
#include <QQmlApplicationEngine>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickStyle>
#include <QTranslator>
#include <QtQml/private/qqmlapplicationengine_p.h>
#include <utility>

// Every view's controls are drawn by our style; programs need not import it themselves.
Q_IMPORT_QML_PLUGIN(KeltoUI_StylePlugin)

namespace keltoui {

void setUpEngine(QQmlEngine& engine) {
    // QQmlApplicationEngine brings a file selector, made with its first load, that looks for
    // "+selector" variants in the folders of every file and image it loads (at the main window's
    // start some 20 M instructions); no view here has variants. Made now, it is taken out again:
    // the only interceptor at this point.
    if (auto* application = qobject_cast<QQmlApplicationEngine*>(&engine)) {
        auto* d = static_cast<QQmlApplicationEnginePrivate*>(QQmlEnginePrivate::get(application));
        if (!std::exchange(d->isInitialized, true)) d->init();
        for (QQmlAbstractUrlInterceptor* interceptor : engine.urlInterceptors())
            engine.removeUrlInterceptor(interceptor);
    }
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.addImageProvider(QStringLiteral("tagswatch"), new TagSwatchProvider);
    engine.addImageProvider(QStringLiteral("keltoicon"), new IconProvider);
}

namespace {

// Replaces the translator in `slot` with one loaded from `file` in `folder`; none when it cannot be
// loaded.
void replaceTranslator(QTranslator*& slot, const QString& file, const QString& folder) {
    if (slot) {
        QCoreApplication::removeTranslator(slot);
        delete std::exchange(slot, nullptr);
    }
    if (file.isEmpty()) return;
    slot = new QTranslator;
    if (slot->load(file, folder))
        QCoreApplication::installTranslator(slot);
    else
        delete std::exchange(slot, nullptr);
}

} // namespace

void installLanguage(const QString& wanted) {
    const QString code =
        wanted.isEmpty() ? resolveLanguage(currentLanguage(), QLocale::system().uiLanguages()) : wanted;
    setRunningLanguage(code);
    // Every QLocale() made from here on, and QML's Qt.locale(), write in the interface language.
    QLocale::setDefault(interfaceLocale(code, QLocale::system()));
    // Our texts are German; English is their translation.
    static QTranslator* english = nullptr;
    replaceTranslator(english, code == QStringLiteral("en") ? QStringLiteral(":/i18n/keltoui_en.qm") : QString(),
                      {});
    // Qt's own texts (file dialogs, standard buttons) are English; German comes from Qt's catalogue
    // (Debian: qt6-translations-l10n).
    static QTranslator* qtGerman = nullptr;
    replaceTranslator(qtGerman, code == QStringLiteral("en") ? QString() : QStringLiteral("qt_de"),
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
}

void startUp(const Brand& brand) {
    Brand::setCurrent(brand);
    installLanguage();
    Fonts::registerFonts();
    // Before the first view is made: the style of Qt's controls is fixed once they are loaded.
    QQuickStyle::setStyle(QStringLiteral("KeltoUI.Style"));
    Tokens& tokens = Tokens::shared();
    tokens.applyStored();
    tokens.follow(new SystemAppearance(QDBusConnection::sessionBus(), QCoreApplication::instance()));
    // The account's web sign-in opens in the desktop's browser.
    ZenthState::setDefaultOpener([](const QUrl& url) { return QDesktopServices::openUrl(url); });
    // Controls in a self-drawn title bar keep their double clicks.
    TitleBarDoubleClick::setControlTest(&TitleBarControls::isControlAt);
    // Hidden items stay out of what screen readers read.
    AccessibleTree::install();
    // Return presses the focused button, as Space does.
    ButtonKeys::install();
}

} // namespace keltoui
