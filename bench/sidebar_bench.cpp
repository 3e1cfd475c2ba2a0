// The library sidebar on the GUI thread over a large library: the rows rebuilt after one meeting
// changes (aim 5 ms), one search keystroke with its people and area/project hits (aim 5 ms) and a
// Shift range over 300 meeting rows (aim 2 ms). The library is a private copy of a generated
// benchmark library (the file VESKARA_SIDEBAR_LIBRARY names, else the 10 000-meeting library of library_bench), topped up to 20
// areas, 200 projects, 200 tags and 5 000 contacts, with its latest 300 meetings in the last 30
// days. The copy lies in the private temporary folder and is removed at the end. Only the sidebar's own work is timed: reading the library runs on the observations'
// worker and the full-text search after the typing pause.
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

namespace {

const QDateTime benchNow = QDateTime(QDate(2025, 7, 29), QTime(12, 0), Qt::UTC);

QString besideProgram(const char* name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(QString::fromLatin1(name));
}

// The library given, else the one library_bench generates beside this program (made on first use).
QString benchLibrary() {
    const QString given = qEnvironmentVariable("VESKARA_SIDEBAR_LIBRARY");
    if (!given.isEmpty()) return given;
    const QString file = besideProgram("library_bench-v1.sqlite");
    if (!QFileInfo::exists(file)) {
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        generate.start(QStringLiteral(LIBRARY_BENCH),
                       {QStringLiteral("--benchmark_filter=BM_MeetingList"), QStringLiteral("--benchmark_min_time=0")});
        if (!generate.waitForFinished(-1) || !QFileInfo::exists(file))
            throw std::runtime_error("library_bench did not generate the library");
    }
    return file;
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

// The shape the sidebar is measured on.
void topUp(storage::AppDatabase& db) {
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
        // The latest 300 meetings spread over the last 30 days, keeping their lengths.
        c.execute(QStringLiteral(
            "WITH r AS (SELECT id, ROW_NUMBER() OVER (ORDER BY startedAt DESC) AS n, "
            "julianday(endedAt) - julianday(startedAt) AS length FROM meeting WHERE deletedAt IS NULL "
            "ORDER BY startedAt DESC LIMIT 300) "
            "UPDATE meeting SET startedAt = strftime('%Y-%m-%d %H:%M:%f', '2025-07-29 11:00:00', '-' || (r.n * 143) || ' minutes'), "
            "endedAt = strftime('%Y-%m-%d %H:%M:%f', '2025-07-29 11:00:00', '-' || (r.n * 143) || ' minutes', "
            "'+' || CAST(ifnull(r.length, 0) * 86400 AS INTEGER) || ' seconds') FROM r WHERE meeting.id = r.id"));
    });
}

struct Sidebar {
    std::shared_ptr<storage::AppDatabase> db;
    support::ManualClock clock{benchNow};
    std::unique_ptr<app::LibraryModel> model;
    std::unique_ptr<app::SidebarView> view;
    // The sidebar's share of one delivery of the meeting list.
    QElapsedTimer rebuild;
    qint64 lastRebuildNs = -1;

    Sidebar() {
        db = storage::AppDatabase::open(copyOfLibrary());
        topUp(*db);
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
    const QUuid changed = bar.model->items().first().meeting.id;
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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    theSidebar.reset();
    if (const std::optional<QString> folder = support::privateTemporaryFolder())
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(*folder + QStringLiteral("/veskara-sidebar-bench.sqlite") + QLatin1String(suffix));
    return 0;
}
