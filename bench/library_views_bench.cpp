// Opening the tasks page and the transcript of a three-hour meeting on the 10 000-meeting library
// that library_bench generates (built beside this program on first use): the time until the
// page's model holds the data, and until the first frame of the page is on screen (offscreen,
// software renderer). Aim: 100 ms each.
#include "App/Sources/LibraryViews/LibraryServices.h"
#include "App/Sources/LibraryViews/TasksView.h"
#include "App/Sources/LibraryViews/TranscriptViewModel.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Storage/Database/AppDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <benchmark/benchmark.h>

#include "GeneratedLibrary.h"

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)

namespace {

struct Library {
    std::shared_ptr<storage::AppDatabase> db;
    QUuid longMeeting;
};

const Library& library() {
    static const Library lib = [] {
        const QString file = bench::generatedLibrary(10000);
        Library l;
        l.db = storage::AppDatabase::open(file);
        l.longMeeting = l.db->writer().read([](sql::Connection& c) {
            return *c.fetchValue<QUuid>(
                QStringLiteral("SELECT id FROM meeting ORDER BY startedAt DESC LIMIT 1"));
        });
        app::LibraryServices::shared().setDatabase(l.db);
        return l;
    }();
    return lib;
}

// Runs the event loop until `done` holds.
template <typename F> void until(F done) {
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The tasks page's state from creation to a filled table model: as it opens (on the user's own
// tasks, arg 0) and switched to all persons at once (all 20 000 tasks in the table, arg 1).
void BM_TasksModelReady(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        app::TasksView view(lib.db, nullptr);
        view.appear();
        if (state.range(0) == 1) view.setPerson(std::nullopt);
        until([&] { return view.loadedCount() > 0; });
        benchmark::DoNotOptimize(view.rowsModel()->rowCount());
        state.counters["rows"] = view.rowsModel()->rowCount();
    }
}
BENCHMARK(BM_TasksModelReady)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The whole page: loaded, filled and drawn once.
void BM_TasksPageFirstFrame(benchmark::State& state) {
    library();
    for (auto _ : state) {
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        view.resize(1100, 720);
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LibraryViews/TasksPage.qml")));
        if (!view.rootObject()) {
            state.SkipWithError("the page did not load");
            return;
        }
        auto* tasks = view.rootObject()->property("tasksView").value<app::TasksView*>();
        if (state.range(0) == 1) tasks->setPerson(std::nullopt);
        // The first frame drawn once the tasks are in.
        bool drawn = false;
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = drawn || tasks->loadedCount() > 0; });
        view.show();
        until([&] { return drawn; });
    }
}
BENCHMARK(BM_TasksPageFirstFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

// The earlier part of a continued three-hour meeting (5 000 lines) read and handed to the
// transcript's model, as the recorder does when it continues that meeting.
void BM_TranscriptModelReady(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        app::TranscriptViewModel model;
        const std::optional<storage::MeetingDocument> document = lib.db->meetingDocument(lib.longMeeting);
        model.update(document->lines, QDateTime::currentDateTimeUtc(), livetranscription::LiveTranscript(),
                     true);
        state.counters["lines"] = model.rowCount();
    }
}
BENCHMARK(BM_TranscriptModelReady)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

void BM_TranscriptFirstFrame(benchmark::State& state) {
    const Library& lib = library();
    for (auto _ : state) {
        QQuickView view;
        keltoui::setUpEngine(*view.engine());
        view.resize(420, 720);
        bool drawn = false;
        QObject::connect(&view, &QQuickWindow::frameSwapped, [&] { drawn = true; });
        view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/LibraryViews/TranscriptView.qml")));
        if (!view.rootObject()) {
            state.SkipWithError("the view did not load");
            return;
        }
        auto* model = view.rootObject()->property("model").value<app::TranscriptViewModel*>();
        const std::optional<storage::MeetingDocument> document = lib.db->meetingDocument(lib.longMeeting);
        model->update(document->lines, QDateTime::currentDateTimeUtc(), livetranscription::LiveTranscript(),
                      true);
        view.show();
        drawn = false;
        until([&] { return drawn; });
    }
}
BENCHMARK(BM_TranscriptFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
