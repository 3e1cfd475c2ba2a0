// The library sidebar on the GUI thread over a large library: the rows rebuilt after one meeting
// changes (aim 5 ms), one search keystroke with its people and area/project hits (aim 5 ms) and a
// Shift range over 300 meeting rows (aim 2 ms); a search from its typing pause until its meetings
// and tasks are shown, as GUI-thread processor time (aim 16 ms at 50 000 meetings), once for the
// C++ models alone and once in the window's own sidebar (its QML, laid out and drawn by the
// software renderer on the GUI thread, until the first frame that shows the answer; with --opengl
// on a private X server, drawn by OpenGL's render thread). The library is a private copy of a generated
// benchmark library (the file VESKARA_SIDEBAR_LIBRARY names, else the library of library_bench with
// --meetings=N meetings, 10 000 unless given), topped up to 20
// areas, 200 projects, 200 tags and 5 000 contacts, with its latest 300 meetings in the last 30
// days. The copy lies in the private temporary folder and is removed at the end. Only the sidebar's own work is timed: reading the library runs on the observations'
// worker and the full-text search after the typing pause.
#include "GeneratedLibrary.h"
#include "PrivateDisplay.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Sidebar/SidebarView.h"
#include "KeltoUI/Design/Brand.h"
#include "KeltoUI/KeltoUI.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"
#include "Support/PrivateTemporaryFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlExtensionPlugin>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <ctime>

Q_IMPORT_QML_PLUGIN(KeltoUIPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_LibraryViewsPlugin)
Q_IMPORT_QML_PLUGIN(Veskara_SidebarPlugin)

namespace {


// --meetings=N picks the generated library (10 000 meetings unless given).
int benchMeetings = 10'000;

// The library given, else the one library_bench generates beside this program (made on first use).
QString benchLibrary() {
    const QString given = qEnvironmentVariable("VESKARA_SIDEBAR_LIBRARY");
    if (!given.isEmpty()) return given;
    return bench::generatedLibrary(benchMeetings);
}

QString copyOfLibrary() {
    const QString source = benchLibrary();
    const std::optional<QString> folder = support::privateTemporaryFolder();
    if (!folder) throw std::runtime_error("no private temporary folder");
    const QString copy = *folder + QStringLiteral("/veskara-sidebar-bench.sqlite");
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(copy + QLatin1String(suffix));
    if (!QFile::copy(source, copy)) throw std::runtime_error("cannot copy the library");
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    return copy;
}

// The shape the sidebar is measured on; returns the time it is measured at.
QDateTime topUp(storage::AppDatabase& db) {
    const auto structure = db.libraryStructure();
    QList<QUuid> areas;
    for (const auto& node : structure.areas)
        areas << node.area.id;
    while (areas.size() < 20)
        areas << db.createArea(QStringLiteral("Bereich %1").arg(areas.size() + 1)).id;
    int projects = 0;
    for (const auto& node : structure.areas)
        projects += int(node.projects.size());
    for (; projects < 200; ++projects)
        db.createProject(QStringLiteral("Projekt %1").arg(projects + 1), areas[projects % areas.size()]);
    for (int tags = int(structure.tags.size()); tags < 200; ++tags)
        db.tag(QStringLiteral("Schlagwort %1").arg(tags + 1));
    db.writer().write([](sql::Connection& c) {
        c.execute(QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5000 - (SELECT count(*) FROM contact)) "
            "INSERT INTO contact(id, name, company, createdAt) SELECT randomblob(16), 'Kontakt Müller ' || i, "
            "'Firma ' || (i % 97), '2024-01-01 00:00:00.000' FROM n WHERE (SELECT count(*) FROM contact) < 5000"));
    });
    // "Now" is an hour after the library's last meeting; its latest 300 meetings are spread over
    // the last 30 days, every other meeting of that window moved to just before it.
    const QString now = db.writer().read([](sql::Connection& c) {
        return *c.fetchValue<QString>(QStringLiteral(
            "SELECT strftime('%Y-%m-%d %H:%M:%f', max(startedAt), '+1 hour') FROM meeting"));
    });
    db.writer().write([&](sql::Connection& c) {
        c.execute(QStringLiteral(
            "WITH r AS (SELECT id, ROW_NUMBER() OVER (ORDER BY startedAt DESC) AS n, "
            "julianday(endedAt) - julianday(startedAt) AS length FROM meeting WHERE deletedAt IS NULL) "
            "UPDATE meeting SET startedAt = strftime('%Y-%m-%d %H:%M:%f', '%1', '-' || (CASE WHEN r.n <= 300 "
            "THEN r.n * 143 ELSE 44640 + r.n END) || ' minutes'), endedAt = strftime('%Y-%m-%d %H:%M:%f', '%1', "
            "'-' || (CASE WHEN r.n <= 300 THEN r.n * 143 ELSE 44640 + r.n END) || ' minutes', "
            "'+' || CAST(ifnull(r.length, 0) * 86400 AS INTEGER) || ' seconds') FROM r WHERE meeting.id = r.id "
            "AND (r.n <= 300 OR meeting.startedAt >= strftime('%Y-%m-%d %H:%M:%f', '%1', '-31 days'))")
                      .arg(now));
    });
    QDateTime at = QDateTime::fromString(now, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    at.setTimeSpec(Qt::UTC);
    return at;
}

struct Sidebar {
    std::shared_ptr<storage::AppDatabase> db;
    support::ManualClock clock;
    std::unique_ptr<app::LibraryModel> model;
    std::unique_ptr<app::SidebarView> view;
    // The sidebar's share of one delivery of the meeting list.
    QElapsedTimer rebuild;
    qint64 lastRebuildNs = -1;

    Sidebar() {
        db = storage::AppDatabase::open(copyOfLibrary());
        clock.set(topUp(*db));
        model = std::make_unique<app::LibraryModel>(db, clock);
        // Connected before and after the sidebar's own handler: the span is the sidebar's.
        QObject::connect(model.get(), &app::LibraryModel::itemsChanged, [this] { rebuild.start(); });
        view = std::make_unique<app::SidebarView>(*model, nullptr, nullptr, clock);
        QObject::connect(model.get(), &app::LibraryModel::itemsChanged,
                         [this] { lastRebuildNs = rebuild.nsecsElapsed(); });
        until([&] { return !model->items().isEmpty() && !model->structure().areas.isEmpty() && !model->people().isEmpty(); });
    }
    template <typename F> static void until(F done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (waited.elapsed() > 120'000) throw std::runtime_error("the library did not arrive");
        }
    }
};

// Made on first use, gone before the application.
std::unique_ptr<Sidebar> theSidebar;
Sidebar& sidebar() {
    if (!theSidebar) theSidebar = std::make_unique<Sidebar>();
    return *theSidebar;
}

void BM_RowsAfterOneMeetingChanges(benchmark::State& state) {
    Sidebar& bar = sidebar();
    const QUuid changed = bar.model->items().first().meeting->id;
    int round = 0;
    for (auto _ : state) {
        bar.lastRebuildNs = -1;
        bar.db->updateTitle(QStringLiteral("Wochenrunde %1").arg(++round), changed, false);
        Sidebar::until([&] { return bar.lastRebuildNs >= 0; });
        state.SetIterationTime(double(bar.lastRebuildNs) / 1e9);
    }
    state.counters["meetingRows"] = bar.view->meetingRows()->rowCount();
}
BENCHMARK(BM_RowsAfterOneMeetingChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

void BM_SearchKeystroke(benchmark::State& state) {
    Sidebar& bar = sidebar();
    const QStringList typed{"M", "Mü", "Mül", "Müll", "Mülle", "Müller", "Kunden", "Projekt 1", "Bereich", "Firma 4"};
    int i = 0;
    for (auto _ : state) {
        bar.model->setSearchText(typed[i++ % typed.size()]);
    }
    state.counters["people"] = bar.view->peopleRows()->rowCount();
    state.counters["scopes"] = bar.view->scopeRows()->rowCount();
    bar.model->setSearchText(QString());
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// One search from its typing pause until meetings and tasks are shown: the GUI thread's processor
// time (waiting for a worker does not count) and, as a counter, the time until shown.
void BM_SearchUntilShown(benchmark::State& state) {
    Sidebar& bar = sidebar();
    const QStringList typed{"Müller", "Kunden", "Lieferung Rabat", "Angebot", "Server Fehler", "Kaltenbrunner"};
    int i = 0;
    double shownSeconds = 0, typing = 0;
    qsizetype meetings = 0, tasks = 0;
    for (auto _ : state) {
        bar.model->setSearchText(QString());
        QCoreApplication::processEvents();
        const double cpu = threadSeconds();
        QElapsedTimer shown;
        shown.start();
        bar.model->setSearchText(typed[i++ % typed.size()]);
        bar.clock.advance(app::LibraryModel::searchDelay);
        typing += threadSeconds() - cpu;
        QElapsedTimer waited;
        waited.start();
        while (!bar.model->searchResults()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (waited.elapsed() > 120'000) throw std::runtime_error("the search did not land");
        }
        state.SetIterationTime(threadSeconds() - cpu);
        shownSeconds += double(shown.nsecsElapsed()) / 1e9;
        meetings += bar.model->searchResults()->size();
        tasks += bar.model->taskResults().size();
    }
    state.counters["shownMs"] = shownSeconds * 1000 / double(state.iterations());
    // The share of the keystroke and the typing pause (the rest: the answer shown).
    state.counters["typingMs"] = typing * 1000 / double(state.iterations());
    state.counters["meetingHits"] = double(meetings) / double(state.iterations());
    state.counters["taskHits"] = double(tasks) / double(state.iterations());
    bar.model->setSearchText(QString());
}
BENCHMARK(BM_SearchUntilShown)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

// The window's sidebar over the same models, 240 points wide as the window gives it.
struct ShownSidebar {
    QQuickView window;
    ShownSidebar(Sidebar& bar) {
        keltoui::setUpEngine(*window.engine());
        window.setResizeMode(QQuickView::SizeRootObjectToView);
        window.setInitialProperties({{QStringLiteral("view"), QVariant::fromValue<QObject*>(bar.view.get())},
                                     {QStringLiteral("library"), QVariant::fromValue<QObject*>(bar.model.get())}});
        window.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Veskara/Sidebar/LibrarySidebar.qml")));
        if (!window.rootObject()) throw std::runtime_error("the sidebar did not load");
        window.resize(240, 900);
        window.show();
        settle();
    }
    // Until no frame has been drawn for 100 ms, waiting without spinning.
    void settle() {
        QEventLoop loop;
        QTimer quiet;
        quiet.setSingleShot(true);
        QObject::connect(&quiet, &QTimer::timeout, &loop, &QEventLoop::quit);
        // The render thread may swap: the count is taken on this thread.
        const auto connection = QObject::connect(&window, &QQuickWindow::frameSwapped, &quiet, [&] { quiet.start(100); });
        quiet.start(100);
        loop.exec();
        QObject::disconnect(connection);
    }
};

std::unique_ptr<ShownSidebar> theShownSidebar;

// One word from its typing pause until the first frame that shows its meetings and tasks in the
// sidebar: GUI-thread processor time. Counters: the frames the window drew until then, the
// processor time until the window is quiet again, the time until shown, and the processor time
// of the keystrokes before the pause (the text set, its frames drawn).
// With `areasClosed`, every area's projects are folded away for the run.
void BM_SearchUntilDrawn(benchmark::State& state, const char* word, bool areasClosed) {
    Sidebar& bar = sidebar();
    if (!theShownSidebar) theShownSidebar = std::make_unique<ShownSidebar>(bar);
    ShownSidebar& shown = *theShownSidebar;
    const auto fold = [&] {
        for (const auto& node : bar.model->structure().areas)
            bar.view->toggleCollapsed(node.area.id.toString(QUuid::WithoutBraces));
        shown.settle();
    };
    if (areasClosed) fold();
    const QString typed = QString::fromUtf8(word);
    double settledSeconds = 0, shownSeconds = 0, typingSeconds = 0;
    qsizetype frames = 0, meetings = 0, rows = 0;
    for (auto _ : state) {
        bar.model->setSearchText(QString());
        shown.settle();
        // The keystrokes: the sidebar takes its search layout at the first one and draws it while
        // the user types on. Not timed with the answer, but counted.
        const double typing = threadSeconds();
        bar.model->setSearchText(typed);
        shown.settle();
        typingSeconds += threadSeconds() - typing;
        bool answered = false, drawn = false;
        int framesNow = 0;
        const auto landed = QObject::connect(bar.model.get(), &app::LibraryModel::searchResultsChanged, [&] {
            answered = answered || bar.model->searchResults().has_value();
        });
        const auto swapped = QObject::connect(&shown.window, &QQuickWindow::frameSwapped, bar.model.get(), [&] {
            ++framesNow;
            drawn = drawn || answered;
        });
        const double cpu = threadSeconds();
        QElapsedTimer until;
        until.start();
        // The typing pause ends.
        bar.clock.advance(app::LibraryModel::searchDelay);
        QElapsedTimer waited;
        waited.start();
        while (!drawn) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
            if (waited.elapsed() > 120'000) throw std::runtime_error("the answer was not drawn");
        }
        state.SetIterationTime(threadSeconds() - cpu);
        shownSeconds += double(until.nsecsElapsed()) / 1e9;
        frames += framesNow;
        shown.settle();
        settledSeconds += threadSeconds() - cpu;
        QObject::disconnect(landed);
        QObject::disconnect(swapped);
        meetings += bar.model->searchResults()->size();
        rows += bar.view->meetingRows()->rowCount();
    }
    const double n = double(state.iterations());
    state.counters["framesUntilShown"] = double(frames) / n;
    state.counters["settledCpuMs"] = settledSeconds * 1000 / n;
    state.counters["typingCpuMs"] = typingSeconds * 1000 / n;
    state.counters["shownMs"] = shownSeconds * 1000 / n;
    state.counters["meetingHits"] = double(meetings) / n;
    state.counters["meetingRows"] = double(rows) / n;
    bar.model->setSearchText(QString());
    shown.settle();
    if (areasClosed) fold();
}
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, rare, "Kaltenbrunner", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, two_words, "Lieferung Rabat", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, common, "Kunden", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, common_prefix, "Ang", false)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, rare_areas_closed, "Kaltenbrunner", true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);
BENCHMARK_CAPTURE(BM_SearchUntilDrawn, common_areas_closed, "Kunden", true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(12);

void BM_ShiftRangeOver300Rows(benchmark::State& state) {
    Sidebar& bar = sidebar();
    const QList<QUuid> order = bar.view->visibleOrder();
    if (order.size() < 300) {
        state.SkipWithError("fewer than 300 meeting rows");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        bar.view->click(order.first(), Qt::NoModifier);
        state.ResumeTiming();
        bar.view->click(order[299], Qt::ShiftModifier);
    }
    state.counters["visibleRows"] = double(order.size());
    state.counters["selected"] = double(bar.view->selectionCount());
}
BENCHMARK(BM_ShiftRangeOver300Rows)->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace

int main(int argc, char** argv) {
    // --opengl: the window on a private X server with OpenGL (Mesa's llvmpipe without a GPU), whose
    // render thread draws; otherwise offscreen with the software renderer on the GUI thread.
    bool openGL = false;
    for (int i = 1; i < argc; ++i)
        openGL = openGL || qstrcmp(argv[i], "--opengl") == 0;
    std::optional<bench::PrivateDisplay> display;
    if (openGL) {
        display.emplace();
        qputenv("DISPLAY", display->name.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    } else {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    keltoui::startUp(keltoui::Brand::veskara());
    std::vector<char*> rest;
    for (int i = 0; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith(QLatin1String("--meetings=")))
            benchMeetings = a.mid(11).toInt();
        else if (a != QLatin1String("--opengl"))
            rest.push_back(argv[i]);
    int restCount = int(rest.size());
    benchmark::Initialize(&restCount, rest.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theShownSidebar.reset();
    theSidebar.reset();
    if (const std::optional<QString> folder = support::privateTemporaryFolder())
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(*folder + QStringLiteral("/veskara-sidebar-bench.sqlite") + QLatin1String(suffix));
    return 0;
}
