// Renders the shell's views (lock screens, settings sections), light beside dark, into one PNG under
// the offscreen platform, so a person can look at them: keltoui_panel_gallery out.png
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"
#include "PanelTestKit.h"
#include "ShellTestKit.h"

#include <QGuiApplication>
#include <QPainter>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keltoui_panel_gallery <out.png>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());
    ShellTestKit kit;
    qmlRegisterSingletonInstance("ShellTestKit", 1, 0, "ShellTestKit", &kit);
    kit.clearSettings();
    // One offer as it comes, one whose unsigned package the facility refused.
    PanelTestKit offered;
    offered.publish(240, QStringLiteral("2.4"));
    PanelTestKit refused;
    refused.publish(240, QStringLiteral("2.4"));
    refused.updater()->updateNow();
    qmlRegisterSingletonInstance("PanelGalleryKit", 1, 0, "Offered", &offered);
    qmlRegisterSingletonInstance("PanelGalleryKit", 1, 0, "Refused", &refused);

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/panel-gallery/PanelGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    return testsupport::saveLightBesideDark(view, argv[1]);
}
