// Renders the history page over a few hundred meetings and the two pickers on their own, light
// beside dark, for a person to look at: history_gallery <out-folder>. Writes history-page.png
// (scrolled so that a month heading is pinned), history-search.png (a search with snippets),
// history-<menu>.png for each filter menu open, history-range.png (the range picker open) and
// pickers.png.
#include "HistoryLibrary.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "LightAndDark.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlContext>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>

// Statically linked QML modules are registered only when imported by name. Without these lines the
// linker may drop them and the scene fails to load.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_CalendarPickersPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_PeoplePlugin)
Q_IMPORT_QML_PLUGIN(Veskara_HistoryPlugin)

namespace {

// Makes 300 meetings, 50 for each of the six titles, and leaves most of them without area or tag.
void plant(HistoryLibrary& library) {
    const QString kunden = library.addArea(QStringLiteral("Kunden"));
    const QString atlas = library.addProject(QStringLiteral("Atlas"), kunden);
    const QString intern = library.addArea(QStringLiteral("Intern"));
    const QString wichtig = library.addTag(QStringLiteral("wichtig"));
    const QString budget = library.addTag(QStringLiteral("Budget"));
    const QStringList titles = {QStringLiteral("Wochenplanung"), QStringLiteral("Kundentermin Atlas"),
                                QStringLiteral("Budgetrunde Q3"), QStringLiteral("1:1 mit Anna"),
                                QStringLiteral("Retro Sprint 41"), QStringLiteral("Workshop Onboarding")};
    for (int i = 0; i < 6; ++i) {
        const QStringList ids = library.addMeetings(50, titles[i], i);
        // Every third meeting is touched: k runs 0, 3, … 48, which is 17 of 50. The even ones
        // among them, 0, 6, … 48, also get "wichtig", nine for each title.
        for (int k = 0; k < ids.size(); k += 3) {
            if (i == 1) library.file(ids[k], kunden, atlas);
            if (i == 3) library.file(ids[k], intern, {});
            if (i == 2) {
                library.tag(ids[k], budget);
                library.setNotes(ids[k], QStringLiteral("Das Budget für Q3 steht, das Budget für Q4 folgt im Herbst."));
            }
            if (k % 2 == 0) library.tag(ids[k], wichtig);
        }
    }
}

// Appends the light image and then the dark one. The tokens are shared by the whole program, so
// the view needs time to redraw before each grab, and light is put back for the next scene.
QImage grabBoth(QQuickView& view, QList<QImage>& sheet) {
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    testsupport::settleView(400);
    const QImage light = view.grabWindow();
    keltoui::Tokens::shared().apply(keltoui::Appearance::dark);
    testsupport::settleView(400);
    const QImage dark = view.grabWindow();
    sheet << light << dark;
    keltoui::Tokens::shared().apply(keltoui::Appearance::light);
    return light;
}

int show(QQuickView& view, const QString& scene, const QString& path) {
    // A QML function with untyped parameters takes each argument as a QVariant, so the name is
    // passed as one.
    QMetaObject::invokeMethod(view.rootObject(), "scene", Q_ARG(QVariant, scene));
    QList<QImage> sheet;
    grabBoth(view, sheet);
    QMetaObject::invokeMethod(view.rootObject(), "scene", Q_ARG(QVariant, QString()));
    return testsupport::saveSheet(sheet, path);
}

} // namespace

int main(int argc, char** argv) {
    // The graphics API has to be chosen before the first window exists; the software renderer
    // needs no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: history_gallery <out-folder>\n");
        return 2;
    }
    QTemporaryDir home;
    // Set before startUp(), so that configuration is looked up in the temporary folder and not in
    // the user's own.
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());

    // Declared before the view and so destroyed after it, since the QML context keeps only a
    // pointer to it.
    HistoryLibrary library;
    plant(library);
    testviews::deliver();

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    // The property must exist before setSource(), which evaluates the bindings that use it.
    view.rootContext()->setContextProperty(QStringLiteral("galleryLibrary"), &library);
    view.setSource(QUrl(QStringLiteral("qrc:/history-gallery/Gallery.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.show();
    testsupport::settleView();
    const QDir out(QString::fromLocal8Bit(argv[1]));
    // Counts scenes that could not be saved. The loop goes on after a failure, so one bad scene
    // does not cost the others, and the exit code is 1 if there was any.
    int failed = 0;
    for (const QString& scene : {QStringLiteral("page"), QStringLiteral("search"), QStringLiteral("period"),
                                QStringLiteral("place"), QStringLiteral("tag"), QStringLiteral("speaker"),
                                QStringLiteral("range"), QStringLiteral("pickers")})
        failed += show(view, scene, out.filePath(QStringLiteral("history-%1.png").arg(scene)));
    return failed ? 1 : 0;
}
