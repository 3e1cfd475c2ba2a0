// Renders the on-device model rows in each state, light beside dark, into a PNG for a person to
// look at: localmodels_gallery <out.png>. The downloads come from a server of its own on
// 127.0.0.1; the engine runs on the scripted toolkit.

#include "../../keltoui/quick/LightAndDark.h"
#include "App/Sources/Transcription/LocalModelRows.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "ModelServer.h"
#include "Scripted.h"

#include <QGuiApplication>
#include <QLocale>
#include <QQmlEngine>
#include <QQmlExtensionPlugin>
#include <QQuickItem>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(VeskaraPlugin)

using namespace localtranscription;
using app::LocalModelRows;

// Takes eight pictures: four states (missing, downloading, failed, installed), each in light and
// dark. Returns 2 for wrong arguments and 1 when the QML does not load or a state is not reached;
// otherwise the result of saving the sheet is the exit code.
int main(int argc, char** argv) {
    // Must be chosen before the first window exists. The software renderer needs no GPU for
    // grabWindow().
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: localmodels_gallery <out.png>\n");
        return 2;
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    scripted::ModelsFolder models;
    scripted::FileServer server;
    scripted::serveModels(server, models.catalogue(), 400'000);
    scripted::Script script;
    // Set before the QML is loaded, because loading creates the rows that work on this engine.
    LocalModelRows::useEngine(std::make_shared<LocalSpeechEngine>(std::make_shared<scripted::Toolkit>(script)));

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LocalModelSection.qml")));
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 1;
    }
    view.resize(620, 110);
    view.show();
    auto* rows = view.rootObject()->property("modelRows").value<LocalModelRows*>();
    const auto state = [&](int row) { return rows->data(rows->index(row), LocalModelRows::StateRole).toString(); };
    // Row 0 is the live model and row 1 the final one. Runs the event loop until both show the
    // wanted state, and gives false if they do not get there in time.
    const auto both = [&](const char* wanted) {
        return testsupport::processEventsUntil(
            [&] { return state(0) == QLatin1String(wanted) && state(1) == QLatin1String(wanted); });
    };

    QList<QImage> pictures;
    const auto take = [&] {
        for (const bool dark : {false, true}) {
            keltoui::Tokens::shared().apply(dark ? keltoui::Appearance::dark : keltoui::Appearance::light);
            view.setColor(keltoui::Tokens::shared().paper());
            // Gives the new colours time to reach the screen before the window is grabbed.
            testsupport::settleView(400);
            pictures << view.grabWindow();
        }
    };
    const QStringList firsts{LocalModelFiles::catalogue().live.first().path,
                             LocalModelFiles::catalogue().final.first().path};

    // Not installed.
    if (!both("missing")) return 1;
    take();
    // Downloading: the first file of each model stops arriving part-way.
    server.stallAfter.insert(firsts[0], 150'000);
    // With both transfers halted the bars stand still, so light and dark show the same progress.
    server.stallAfter.insert(firsts[1], 300'000);
    rows->install(QStringLiteral("live"));
    rows->install(QStringLiteral("final"));
    // A row says "downloading" before any bytes arrive, so the wait is for the fractions: above
    // 0.05 in row 1 and above 0.02 in row 0. Otherwise the picture could show empty bars.
    if (!testsupport::processEventsUntil([&] {
            return rows->data(rows->index(1), LocalModelRows::FractionRole).toDouble() > 0.05 &&
                   rows->data(rows->index(0), LocalModelRows::FractionRole).toDouble() > 0.02;
        }))
        return 1;
    take();
    rows->cancel(QStringLiteral("live"));
    rows->cancel(QStringLiteral("final"));
    if (!both("missing")) return 1;
    // A failed checksum.
    QHash<QString, QByteArray> good;
    for (const QString& path : firsts) {
        good.insert(path, server.files.value(path));
        // The cancelled download left a partial file. Removing it makes the next attempt start
        // from nothing instead of building on good bytes.
        QFile::remove(models.path(path) + QStringLiteral(".partial"));
        // Same length, other content: the size still matches, so it is the checksum that fails.
        server.files[path] = QByteArray(good[path].size(), 'x');
    }
    rows->install(QStringLiteral("live"));
    rows->install(QStringLiteral("final"));
    if (!both("failed")) return 1;
    take();
    // Installed.
    for (const QString& path : firsts)
        server.files[path] = good[path];
    // Installing from the failed state is the retry, now with the original bytes back on the
    // server.
    rows->install(QStringLiteral("live"));
    rows->install(QStringLiteral("final"));
    if (!both("installed")) return 1;
    take();
    return testsupport::saveSheet(pictures, QString::fromLocal8Bit(argv[1]));
}
