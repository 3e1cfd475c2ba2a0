// The dictionary pane's filler words and the AI pane's model picker, on the main thread:
//   - adding an own filler word (every stored segment is filtered again) and scanning the stored
//     transcripts for suggestions, on a private copy of library_bench's library of 10 000
//     meetings: what the main thread spends (aim 100 ms), and how long the worker takes until the
//     suggestions arrive;
//   - one keystroke in the picker's search over 5 000 models (aim 16 ms).
//
//   settings_panes_bench [--library=PATH] [benchmark options]
#include "App/Sources/Dictionary/DictionaryShare.h"
#include "App/Sources/SettingsPanes/FillerSettingsState.h"
#include "App/Sources/SettingsPanes/ModelPicker.h"
#include "GeneratedLibrary.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/FillerFilter.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QString libraryPath;

class LibraryCopy {
public:
    static LibraryCopy* shared() {
        static std::unique_ptr<LibraryCopy> copy = [] {
            auto made = std::make_unique<LibraryCopy>();
            return made->database ? std::move(made) : nullptr;
        }();
        return copy.get();
    }
    LibraryCopy() {
        const auto folder = support::privateTemporaryFolder();
        if (!folder) return;
        if (libraryPath.isEmpty()) libraryPath = bench::generatedLibrary(10000);
        dir = std::make_unique<QTemporaryDir>(QDir(*folder).filePath(QStringLiteral("panes_bench-XXXXXX")));
        const QString copy = dir->filePath(QStringLiteral("veskara.sqlite"));
        if (!QFile::copy(libraryPath, copy)) return;
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        database = storage::AppDatabase::open(copy);
        defaults = std::make_shared<QSettings>(dir->filePath(QStringLiteral("veskara.conf")), QSettings::IniFormat);
    }
    std::unique_ptr<QTemporaryDir> dir;
    std::shared_ptr<storage::AppDatabase> database;
    std::shared_ptr<QSettings> defaults;
};

// Waits on the event loop until the scan in flight has published.
void settle(app::FillerSettingsState& fillers) {
    while (fillers.scanning() || QThreadPool::globalInstance()->activeThreadCount() > 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    QCoreApplication::processEvents();
}

// Add and remove a word in turn: each call stores the list, starts the re-filter of every segment
// and the suggestion scan. Counted: the main thread's time in the call; reported: the wall time
// until the suggestions are back.
void BM_FillerWordAddMainThread(benchmark::State& state) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) return state.SkipWithError("no library");
    app::FillerSettingsState fillers;
    fillers.use(library->database, library->defaults);
    settle(fillers);
    double worker = 0;
    bool adding = true;
    for (auto _ : state) {
        QElapsedTimer main;
        main.start();
        if (adding) fillers.add(QStringLiteral("sozusagen"));
        else fillers.remove(QStringLiteral("sozusagen"));
        state.SetIterationTime(double(main.nsecsElapsed()) / 1e9);
        settle(fillers);
        worker += double(main.nsecsElapsed()) / 1e6;
        adding = !adding;
    }
    state.counters["until_done_ms"] = benchmark::Counter(worker / double(state.iterations()));
    storage::FillerFilter::setCustomWords({});
}
BENCHMARK(BM_FillerWordAddMainThread)->Unit(benchmark::kMillisecond)->Iterations(4)->UseManualTime();

// The suggestion scan alone, as the worker runs it: every segment's text read, then matched.
void BM_SuggestionScanOnWorker(benchmark::State& state) {
    LibraryCopy* library = LibraryCopy::shared();
    if (!library) return state.SkipWithError("no library");
    qsizetype found = 0;
    for (auto _ : state)
        found = storage::FillerFilter::candidates(library->database->allSegmentTexts(), 3, 12).size();
    state.counters["suggestions"] = double(found);
}
BENCHMARK(BM_SuggestionScanOnWorker)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// One keystroke: the query grows by a letter, the shown list is computed and the view's model
// reset, over 5 000 entries.
void BM_PickerKeystroke5000(benchmark::State& state) {
    QList<app::ModelPicker::Model> models;
    for (int i = 0; i < 5000; ++i)
        models.append({QStringLiteral("vendor%1/model-%2-chat").arg(i % 60).arg(i),
                       QStringLiteral("Vendor %1: Model %2 Chat").arg(i % 60).arg(i), 128000,
                       app::ModelPicker::Model::Pricing{QStringLiteral("0.000001"), QStringLiteral("0.000002")}});
    const QString typed = QStringLiteral("model 12");
    int at = 0;
    for (auto _ : state) {
        const QString query = typed.left(at % typed.size() + 1);
        benchmark::DoNotOptimize(app::ModelPicker::shown(models, query));
        ++at;
    }
}
BENCHMARK(BM_PickerKeystroke5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/panes-bench-has-no-bus");
    QCoreApplication app(argc, argv);
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--library=", 10) == 0) libraryPath = QString::fromLocal8Bit(argv[i] + 10);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
