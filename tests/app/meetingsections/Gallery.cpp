// Renders the stored meeting page's sections (participants row, tasks section, quality sheet)
// over a real library, light beside dark, into one PNG for a person to look at:
// meetingsections_gallery <out.png>
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "LightAndDark.h"
#include "SectionsLibrary.h"

#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingPagePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingNotesPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_AfterMeetingPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_MeetingSectionsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)

int main(int argc, char** argv) {
    // Has to be set before the first Quick window exists. The software renderer lets the picture
    // be made without a GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: meetingsections_gallery <out.png>\n");
        return 2;
    }
    // Configuration looked up through XDG_CONFIG_HOME lands in a folder that is deleted when main
    // returns. It is set before startUp() so that start-up already sees it and the user's own
    // settings stay out of the picture.
    QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());

    // Its constructor installs the services the sections use, so it must exist before any QML is
    // loaded. Declared ahead of the view, it also outlives it.
    SectionsLibrary library;
    const QString meeting = library.addMeeting(QStringLiteral("Projektplanung"));
    library.addContact(QStringLiteral("Mira"), true);
    const QString anna = library.addContact(QStringLiteral("Anna Schmidt"));
    const QString ben = library.addContact(QStringLiteral("Ben Okafor"));
    library.addContact(QStringLiteral("Carla Diaz"));
    library.addContact(QStringLiteral("Jana Albers"));
    library.participate(anna, meeting);
    library.participate(ben, meeting);
    // The tasks mix open and done, assigned and unassigned, summary and manual, so the different
    // looks of a line appear in one picture.
    library.addTask(meeting, QStringLiteral("**Angebot** an den Kunden schicken"), anna, -2, false,
                    QStringLiteral("summary"));
    library.addTask(meeting, QStringLiteral("@Ben Okafor klärt das Budget bis 12.3."), ben, 2, false,
                    QStringLiteral("manual"));
    library.addTask(meeting, QStringLiteral("Folien für den Workshop bauen"), {}, 6, false,
                    QStringLiteral("manual"));
    library.addTask(meeting, QStringLiteral("Raum buchen"), {}, -5000, true, QStringLiteral("manual"));
    library.setNotes(meeting, QStringLiteral("Notizen\n- [ ] Protokoll verschicken"));
    library.addDiagnostics(meeting);

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    // Set before the source is loaded, because bindings that read galleryMeeting are evaluated
    // during loading.
    view.rootContext()->setContextProperty(QStringLiteral("galleryMeeting"), meeting);
    view.setSource(QUrl(QStringLiteral("qrc:/meetingsections-gallery/Gallery.qml")));
    // A QML error ends the run with 1 and its messages on stderr; a wrong command line ends it
    // with 2.
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    testsupport::settleView();
    // Calls the QML root's own show function, not the window's. It comes after the view has
    // settled and before the picture is taken, whose result becomes the exit code.
    QMetaObject::invokeMethod(view.rootObject(), "show");
    return testsupport::saveLightBesideDark(view, argv[1]);
}
