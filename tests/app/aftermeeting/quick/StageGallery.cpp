// Renders the after-meeting flow of two stored meetings over a real library, light
// beside dark, into one PNG for a person to look at: aftermeeting_gallery <out.png>
#include "FlowLibrary.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LightAndDark.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTemporaryDir>

// These plugins are linked statically, so each needs this import line; without it the linker may
// drop the plugin and its QML module isn't found when the view loads.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SpeakerAssignmentPlugin)

int main(int argc, char** argv) {
    // Has to come before the first window exists; the software renderer works without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: aftermeeting_gallery <out.png>\n");
        return 2;
    }
    QTemporaryDir home;
    // Set before startUp and the library, so that settings looked up through this variable land in
    // the temporary folder.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    keltoui::startUp(keltoui::Brand::veskara());
    FlowLibrary library(home.path());
    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    // Comes before setSource, so that bindings find the name from their first evaluation. The
    // library is declared ahead of the view and outlives it.
    view.rootContext()->setContextProperty(QStringLiteral("library"), &library);
    view.setSource(QUrl(QStringLiteral("qrc:/aftermeeting-gallery/StageGallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    return testsupport::saveLightBesideDark(view, argv[1]);
}
