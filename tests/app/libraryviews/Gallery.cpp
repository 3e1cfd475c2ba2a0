// Renders the tasks page and the trash page over a library of a few hundred meetings, light beside
// dark, into one PNG (and each picture on its own beside it), so a person can look at them:
// libraryviews_gallery out.png. Runs on any platform plugin: offscreen, or xcb under Xvfb.
#include "KeltoUI/Design/Brand.h"
#include "../../keltoui/quick/LightAndDark.h"
#include "KeltoUI/KeltoUI.h"
#include "KeltoUI/Design/Tokens.h"
#include "ViewsLibrary.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLocale>
#include <QPainter>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickView>
#include <QTimer>
#include <cstdio>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)

namespace {

void settle(int ms = 400) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

const char* const titles[] = {"Wochenplanung Vertrieb", "Kundentermin Berger GmbH", "1:1 mit Jonas",
                              "Budgetrunde Q2",         "Messevorbereitung",        "  ",
                              "Release-Abstimmung",     "Einkauf: Rahmenvertrag",   "Team-Retro"};
const char* const tasks[] = {"Angebot an Berger schicken",        "Folien für die Messe vorbereiten",
                             "Rahmenvertrag prüfen lassen",       "Rückmeldung zum Entwurf geben",
                             "Termin mit dem Vorstand abstimmen", "Zahlen für Q2 zusammenstellen",
                             "Datenschutz-Hinweis ergänzen",      "Schulung für das neue Team planen"};

// A library of 300 meetings over the last year, most with tasks, 40 of them in the trash.
void fill(testviews::ViewsLibrary& library) {
    const QString me = library.addContact(QStringLiteral("Mira Keller"), true);
    const QStringList people{library.addContact(QStringLiteral("Anna Berg")),
                             library.addContact(QStringLiteral("Jonas Weber")),
                             library.addContact(QStringLiteral("Özlem Kaya")), me};
    for (int i = 0; i < 300; ++i) {
        const QString title = QString::fromUtf8(titles[i % std::size(titles)]);
        const QString meeting = library.addMeeting(title, i);
        if (i % 3 != 2) {
            const QString assignee = i % 5 == 0 ? QString() : people[i % people.size()];
            const int due = i % 4 == 0 ? -5000 : (i % 11) - 4 - i / 10;
            library.addTask(meeting, QString::fromUtf8(tasks[i % std::size(tasks)]), assignee, due,
                            i % 7 == 0, i % 6 == 0 ? QStringLiteral("notes") : QStringLiteral("summary"));
        }
        if (i % 7 == 3 && i < 280) {
            library.advanceSeconds(60);
            library.trash->moveToTrash(QUuid(meeting));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: libraryviews_gallery <out.png>\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    testviews::ViewsLibrary library;
    fill(library);

    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString stem = out.endsWith(QLatin1String(".png")) ? out.chopped(4) : out;
    QList<QImage> pictures;
    const QStringList pages{QStringLiteral("TasksPage"), QStringLiteral("TrashPage")};
    for (const QString& page : pages) {
        for (const bool dark : {false, true}) {
            keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
            QQuickView view;
            keltoui::setUpEngine(*view.engine());
            view.setResizeMode(QQuickView::SizeRootObjectToView);
            view.setColor(keltoui::Tokens::shared().paper());
            view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LibraryViews/%1.qml").arg(page)));
            if (view.status() != QQuickView::Ready) {
                for (const auto& error : view.errors())
                    std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
                return 1;
            }
            view.resize(1100, 720);
            view.show();
            settle(600);
            const QImage picture = view.grabWindow();
            if (picture.isNull()) {
                std::fprintf(stderr, "could not grab the window\n");
                return 1;
            }
            picture.save(stem + QLatin1Char('-') + page +
                         (dark ? QLatin1String("-dark.png") : QLatin1String("-light.png")));
            pictures << picture;
        }
    }
    return testsupport::saveSheet(pictures, out);
}
