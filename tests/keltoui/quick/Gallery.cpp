// Renders the shared controls, light beside dark, into one PNG under the offscreen platform, so a
// person can look at them: keltoui_gallery out.png
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"

#include <QGuiApplication>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QQuickWindow>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: keltoui_gallery <out.png>\n");
        return 2;
    }
    keltoui::startUp(keltoui::Brand::veskara());

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setSource(QUrl(QStringLiteral("qrc:/gallery/Gallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    return testsupport::saveLightBesideDark(view, argv[1]);
}
