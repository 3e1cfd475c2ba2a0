// The costs pane over a ledger of 100 000 usage records: the time from one new record to the
// redrawn pane (the observation's new value built into the overview, laid out and the next frame
// on screen; offscreen, software renderer). Aim: 100 ms.
#include "App/Sources/IntegrationSettings/CostSettingsState.h"
#include "App/Sources/IntegrationSettings/IntegrationServices.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Storage/Database/AppDatabase.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

// Fills a temporary database with usage records, shows the costs view in an offscreen window and
// times how long one further record takes to reach a swapped frame. Each iteration writes only to
// the database and then runs the event loop, so the change has to reach the view on its own. The
// state object's update counter tells when the new value has arrived, and only a frame swapped
// after that ends the timing.
Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_IntegrationSettingsPlugin)

namespace {

// Everything but the id and the date follows from the index: i = 100 gives "openRouterDeepgram"
// (100 % 7 = 2), kind 0, a cost of 0.003 and not estimated (100 % 11 = 1).
storage::UsageRecord usage(const QDateTime& date, int i) {
    static const char* providers[] = {"soniox", "deepgram", "openRouterDeepgram", "openRouter", "assemblyAI",
                                      "ächz-ai ✓", ""};
    storage::UsageRecord r;
    r.id = QUuid::createUuid();
    r.date = date;
    r.provider = QString::fromUtf8(providers[i % 7]);
    r.kind = storage::UsageRecord::Kind(i % 5);
    r.quantity = 30;
    r.costUSD = 0.001 * (i % 97);
    r.estimated = i % 11 == 0;
    return r;
}

void BM_NewRecordToRedrawnPane(benchmark::State& state) {
    QTemporaryDir dir;
    auto database = storage::AppDatabase::open(dir.filePath(QStringLiteral("veskara.sqlite")));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QList<storage::UsageRecord> records;
    // Steps of 400 seconds into the past spread the records over about 463 days.
    for (int i = 0; i < 100'000; ++i) records << usage(now.addSecs(-qint64(i) * 400), i);
    database->recordUsage(records);
    app::LibraryModel library(database);
    integrationsettings::IntegrationServices::install({nullptr, &library});

    QQuickView view;
    keltoui::setUpEngine(*view.engine());
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/IntegrationSettings/CostSettingsView.qml")));
    view.resize(880, 1000);
    view.show();
    auto* costs = view.rootObject()->property("costs").value<integrationsettings::CostSettingsState*>();
    const auto until = [](const std::function<bool()>& done) {
        QElapsedTimer wait;
        wait.start();
        while (!done() && wait.elapsed() < 60000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    // The first load has to be over before the loop, or its update would pass for the answer to
    // the first new record.
    until([&] { return costs && costs->updates() > 0; });

    int i = 0;
    for (auto _ : state) {
        const int before = costs->updates();
        bool framed = false;
        // The lambda refers to locals of this iteration, so the connection is cut before they go
        // out of scope.
        const auto connection = QObject::connect(&view, &QQuickWindow::frameSwapped, [&] {
            if (costs->updates() > before) framed = true;
        });
        QElapsedTimer timer;
        timer.start();
        database->recordUsage(usage(QDateTime::currentDateTimeUtc(), ++i));
        until([&] { return framed; });
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        // The counters are assigned, not summed: the report shows the last iteration's values.
        state.counters["apply_ms"] = double(costs->lastApplyMs());
        state.counters["overview_ms"] = double(costs->lastOverviewMs());
        state.counters["grouping_ms"] = double(costs->lastGroupingMs());
        state.counters["layout_ms"] = double(costs->lastLayOutMs());
        QObject::disconnect(connection);
    }
    // The services were given a pointer to the local library, so they are emptied before it is
    // destroyed.
    integrationsettings::IntegrationServices::install({});
}
BENCHMARK(BM_NewRecordToRedrawnPane)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) {
    // Qt reads the platform name while the application object is constructed, so it is set first.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
