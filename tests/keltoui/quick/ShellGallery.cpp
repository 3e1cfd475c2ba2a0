// Renders the shell's views (lock screens, settings sections), light beside dark, into one PNG under
// the offscreen platform, so a person can look at them: keltoui_shell_gallery out.png
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"
#include "ShellTestKit.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keltoui_shell_gallery <out.png>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());
    ShellTestKit kit;
    qmlRegisterSingletonInstance("ShellTestKit", 1, 0, "ShellTestKit", &kit);
    // The language picked differs from the one at start: the restart row shows.
    kit.clearSettings();

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/shell-gallery/ShellGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    // Pick English in the language row, as a user would, so that the restart row shows.
    if (QQuickItem* language = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("language")))
        QMetaObject::invokeMethod(language, "picked", Q_ARG(QVariant, QStringLiteral("en")));
    view.show();
    return testsupport::saveLightBesideDark(view, argv[1]);
}
