// The library sidebar on the GUI thread over a large library: the rows rebuilt after one meeting
// changes (aim 5 ms), one search keystroke with its people and area/project hits (aim 5 ms) and a
// Shift range over 300 meeting rows (aim 2 ms); a search from its typing pause until its meetings
// and tasks are shown, as GUI-thread processor time (aim 16 ms at 50 000 meetings). The library is a private copy of a generated
// benchmark library (the file VESKARA_SIDEBAR_LIBRARY names, else the library of library_bench with
// --meetings=N meetings, 10 000 unless given), topped up to 20
// areas, 200 projects, 200 tags and 5 000 contacts, with its latest 300 meetings in the last 30
// days. The copy lies in the private temporary folder and is removed at the end. Only the sidebar's own work is timed: reading the library runs on the observations'
// worker and the full-text search after the typing pause.
#include "GeneratedLibrary.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "App/Sources/Sidebar/SidebarView.h"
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
#include <benchmark/benchmark.h>
#include <ctime>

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
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    for (int i = 1; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith(QLatin1String("--meetings=")))
            benchMeetings = a.mid(11).toInt();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSidebar.reset();
    if (const std::optional<QString> folder = support::privateTemporaryFolder())
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(*folder + QStringLiteral("/veskara-sidebar-bench.sqlite") + QLatin1String(suffix));
    return 0;
}
