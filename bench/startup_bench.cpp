// Cold start of the application: from the start of the built veskara to the first frame of its main
// window on screen and to the first frame that shows the meeting list with the sidebar's rows
// (counters first_ms, list_ms; each run preceded by one of quick_floor, started with nothing of
// ours running and the disk idle: floor_ms and the ratios
// first_x_floor, list_x_floor, aim at most 2), with the 10 000-meeting library of library_bench
// (past the first-run steps), and the resident memory 5 s after that frame. Each run starts the program afresh on a private Xvfb (or
// the DISPLAY given), in one private home that an untimed first start has set up (its one-time work:
// the desktop entry, the usage back-fill); the page cache keeps the library file warm, as it is
// after a login. Where the time goes: at_<step>_ms, the moment of each step veskara marks (main:
// the loader's work is done; application, views, objects, services, shell: the start-up steps;
// window: the main window's QML is made), and floor_at_main_ms, the same first mark of quick_floor.
//
// BM_ColdStartBesideTheModulesLibraries: the same start beside itself with the libraries of the
// program's modules preloaded (as every start loaded them before they were modules) and the floor.
//
// BM_UncachedStartToFirstFrame: the same start with the library file, its log and its index of the
// log evicted from the page cache before each start (as after a reboot or under memory pressure),
// beside the floor; its list_ms against BM_ColdStartToFirstFrame's software-renderer figure aims at
// most 2.
//
// BM_AnonymousMemoryWithTheList: the anonymous memory (smaps_rollup "Anonymous") of veskara on the
// software renderer 5 s and 30 s after the list's frame, beside two floors: quick_floor's in the
// same environment, and the raw size of what the meeting list and the task list hold (their
// columns as stored, summed over their rows); aim at most 150 MiB at 50 000 meetings.

#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/ListCaches.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <map>
#include <memory>
#include <benchmark/benchmark.h>

#include "GeneratedLibrary.h"
#include "PrivateDisplay.h"
#include <fcntl.h>
#include <sys/mman.h>
#include <stdexcept>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

// library_bench's library of `meetings`, with the consent acknowledged and an own name.
QString library(int meetings) {
    const QString source = bench::generatedLibrary(meetings);
    const QString file = bench::besideProgram(QStringLiteral("startup_bench-library-%1.sqlite").arg(meetings));
    if (!QFileInfo::exists(file)) {
        QFile::copy(source, file);
        auto database = storage::AppDatabase::open(file);
        database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        database->saveSelfContact(QStringLiteral("Ada"));
    }
    return file;
}

using Display = bench::PrivateDisplay;

// A line of /proc/<pid>/status in KiB: "VmRSS", "RssAnon".
qint64 statusKiB(qint64 pid, const QByteArray& field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field + ':')) return line.mid(field.size() + 1).trimmed().split(' ').first().toLongLong();
    return -1;
}

// "Anonymous" of /proc/<pid>/smaps_rollup in KiB: every page not backed by a file.
qint64 anonymousKiB(qint64 pid) {
    QFile rollup(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!rollup.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : rollup.readAll().split('\n'))
        if (line.startsWith("Anonymous:")) return line.mid(10).trimmed().split(' ').first().toLongLong();
    return -1;
}

// The bytes of the meeting list's and the task list's columns as the library stores them: texts
// and blobs their length, numbers 8.
double listColumnsMiB(const QString& path) {
    qint64 bytes = 0;
    const auto add = [&bytes](const sql::Row& row) {
        for (int i = 0; i < row.count(); ++i) {
            const sql::Row::Cell cell = row.cell(i);
            if (cell.storageClass == sql::StorageClass::text || cell.storageClass == sql::StorageClass::blob)
                bytes += cell.bytes().size();
            else if (cell.storageClass == sql::StorageClass::integer || cell.storageClass == sql::StorageClass::real)
                bytes += 8;
        }
    };
    storage::AppDatabase::openReadOnly(path)->writer().read([&](sql::Connection& db) {
        db.query(QStringLiteral("SELECT ") + storage::listedMeetingColumns() +
                     QStringLiteral(" FROM meeting WHERE deletedAt IS NULL"),
                 {}, add);
        db.query(QStringLiteral("SELECT * FROM actionItem"), {}, add);
        db.query(QStringLiteral("SELECT * FROM contact"), {}, add);
    });
    return double(bytes) / (1024.0 * 1024.0);
}

struct Home {
    QTemporaryDir dir;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Home(const QString& display, int meetings) {
        QDir().mkpath(dir.filePath("data/veskara"));
        QFile::copy(library(meetings), dir.filePath("data/veskara/veskara.sqlite"));
        environment.insert("HOME", dir.path());
        environment.insert("XDG_CONFIG_HOME", dir.filePath("config"));
        environment.insert("XDG_DATA_HOME", dir.filePath("data"));
        environment.insert("XDG_CACHE_HOME", dir.filePath("cache"));
        environment.insert("XDG_RUNTIME_DIR", dir.filePath("run"));
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/no-bus");
        environment.insert("VESKARA_REPORT_FIRST_FRAME", "1");
    }
};

struct Frames {
    double first = -1; // s to the first frame
    double list = -1;  // s to the first frame that shows the meeting list and the sidebar's rows
    // s to each step the program marks on its way ("mark <step> <monotonic ns>"), in their order.
    std::vector<std::pair<QByteArray, double>> marks;
};

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// The marks in `log`, in seconds after `startNs`.
std::vector<std::pair<QByteArray, double>> marksOf(const QByteArray& log, qint64 startNs) {
    std::vector<std::pair<QByteArray, double>> marks;
    for (const QByteArray& line : log.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(' ');
        if (fields.size() != 3 || fields[0] != "mark") continue;
        bool ok = false;
        const qint64 at = fields[2].toLongLong(&ok);
        if (ok) marks.emplace_back(fields[1], double(at - startNs) / 1e9);
    }
    return marks;
}

// Starts `program` and waits for its first frame and the first that shows the list (for a program
// that does not report that one, the first frame).
Frames startUntilFrames(QProcess& app, const Home& home, bool softwareScene, const QString& program,
                        const QString& preload = {}) {
    QProcessEnvironment environment = home.environment;
    if (!preload.isEmpty()) environment.insert("LD_PRELOAD", preload);
    // Qt Quick's own software renderer instead of OpenGL (under Xvfb: Mesa's llvmpipe).
    if (softwareScene) environment.insert("QT_QUICK_BACKEND", "software");
    app.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    const qint64 startNs = monotonicNs();
    app.start(program, {});
    const bool reportsList = program == QLatin1String(VESKARA);
    QByteArray log;
    Frames frames;
    while (frames.first < 0 || (reportsList && frames.list < 0)) {
        if (app.state() == QProcess::NotRunning || clock.elapsed() > 60000) return {};
        app.waitForReadyRead(5);
        log += app.readAllStandardError();
        const double now = double(clock.nsecsElapsed()) / 1e9;
        if (frames.first < 0 && log.contains("first frame")) frames.first = now;
        if (frames.list < 0 && log.contains("list frame")) frames.list = now;
    }
    if (!reportsList) frames.list = frames.first;
    frames.marks = marksOf(log, startNs);
    return frames;
}

// Starts veskara and waits for its first frame; the time it took in seconds, or a negative value.
double startUntilFirstFrame(QProcess& app, const Home& home, bool softwareScene = false,
                            const QString& program = QStringLiteral(VESKARA)) {
    return startUntilFrames(app, home, softwareScene, program).first;
}

void stop(QProcess& app) {
    app.terminate(); // the orderly way out
    if (!app.waitForFinished(15000)) app.kill();
    app.waitForFinished(5000);
}

// Sectors read and written on every disk so far, and the requests in flight (/proc/diskstats).
std::pair<qint64, qint64> diskActivity() {
    QFile stats(QStringLiteral("/proc/diskstats"));
    if (!stats.open(QIODevice::ReadOnly)) return {0, 0};
    qint64 sectors = 0, inFlight = 0;
    for (const QByteArray& line : stats.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // major minor name, reads merged sectors ms, writes merged sectors ms, in flight …
        if (fields.size() < 12 || fields[2].startsWith("loop") || fields[2].startsWith("ram")) continue;
        sectors += fields[5].toLongLong() + fields[9].toLongLong();
        inFlight += fields[11].toLongLong();
    }
    return {sectors, inFlight};
}

// Waits (at most 15 s) until no disk has been read or written for 300 ms: what a program of ours
// left behind (the log copied into the file at its close, pages written back) is done.
void waitUntilDiskIdle() {
    QElapsedTimer waited;
    waited.start();
    std::pair<qint64, qint64> last = diskActivity();
    int quiet = 0;
    while (quiet < 3 && waited.elapsed() < 15000) {
        QThread::msleep(100);
        const std::pair<qint64, qint64> now = diskActivity();
        quiet = now.first == last.first && now.second == 0 ? quiet + 1 : 0;
        last = now;
    }
}

// Takes away the mark of the library's last orderly close, as a crash, a kill or a power loss
// leaves the library: the start checks every page of it.
void forgetOrderlyClose(const Home& home) {
    QFile::remove(home.dir.filePath("data/veskara/veskara.sqlite-closed"));
}

// Drops the library's pages from the page cache: written back first (fsync), then let go
// (POSIX_FADV_DONTNEED), which needs no privileges. False when a file could not be opened.
bool evictLibrary(const Home& home) {
    bool evicted = true;
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const QByteArray path = QFile::encodeName(home.dir.filePath(QStringLiteral("data/veskara/veskara.sqlite") +
                                                                    QLatin1String(suffix)));
        const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            if (*suffix == '\0') evicted = false;
            continue;
        }
        ::fsync(fd);
        if (::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) evicted = false;
        ::close(fd);
    }
    return evicted;
}

// Pages of the library file in the page cache (mincore over a mapping of it), or -1.
qint64 cachedLibraryPages(const Home& home) {
    QFile file(home.dir.filePath("data/veskara/veskara.sqlite"));
    if (!file.open(QIODevice::ReadOnly) || file.size() == 0) return -1;
    uchar* map = file.map(0, file.size());
    if (!map) return -1;
    const long page = ::sysconf(_SC_PAGESIZE);
    std::vector<unsigned char> resident(std::size_t((file.size() + page - 1) / page));
    qint64 count = -1;
    if (::mincore(map, std::size_t(file.size()), resident.data()) == 0) {
        count = 0;
        for (const unsigned char r : resident)
            count += r & 1;
    }
    file.unmap(map);
    return count;
}

// Starts `program` `state.iterations()` times; the figures of the runs. With `floor`, each run is
// preceded by one of quick_floor in the same environment, started with nothing else of ours
// running and the disk idle, and the counters give the ratios. With `unclean`, each start finds
// the library as an end that was no orderly close leaves it.
void timeStarts(benchmark::State& state, const Home& home, const QString& program, bool floor = false,
                bool unclean = false, bool uncached = false) {
    double rssMiB = 0, anonMiB = 0;
    std::vector<double> cachedBefore;
    std::vector<double> firsts, lists, floors, floorMains;
    std::map<QByteArray, std::vector<double>> marks;
    std::vector<QByteArray> steps; // in the order of the first run
    for (auto _ : state) {
        state.PauseTiming();
        if (floor) {
            // The floor first, with the previous start of ours ended and its writes on disk.
            waitUntilDiskIdle();
            QProcess floorApp;
            const Frames floorFrames =
                startUntilFrames(floorApp, home, state.range(0) == 1, QStringLiteral(QUICK_FLOOR));
            floors.push_back(floorFrames.first);
            for (const auto& [step, at] : floorFrames.marks)
                if (step == "main") floorMains.push_back(at);
            stop(floorApp);
        }
        if (unclean) forgetOrderlyClose(home);
        waitUntilDiskIdle();
        if (uncached) {
            if (!evictLibrary(home)) {
                state.SkipWithError("the library could not be evicted from the page cache");
                return;
            }
            cachedBefore.push_back(double(cachedLibraryPages(home)));
        }
        state.ResumeTiming();
        QProcess app;
        const Frames frames = startUntilFrames(app, home, state.range(0) == 1, program);
        const double seconds = frames.first;
        if (seconds < 0) {
            state.SkipWithError("no first frame");
            return;
        }
        state.SetIterationTime(seconds);
        state.PauseTiming();
        firsts.push_back(frames.first);
        lists.push_back(frames.list);
        for (const auto& [step, at] : frames.marks) {
            if (!marks.count(step)) steps.push_back(step);
            marks[step].push_back(at);
        }
        QThread::sleep(5);
        rssMiB = std::max(rssMiB, double(statusKiB(app.processId(), "VmRSS")) / 1024.0);
        anonMiB = std::max(anonMiB, double(statusKiB(app.processId(), "RssAnon")) / 1024.0);
        stop(app);
        state.ResumeTiming();
    }
    state.counters["rss_MiB_max"] = rssMiB;
    state.counters["anon_MiB_max"] = anonMiB;
    const auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    state.counters["first_ms"] = median(firsts) * 1000;
    state.counters["list_ms"] = median(lists) * 1000;
    // Where the time goes: ms from the start to each marked step (main: the loader's work, the
    // shared objects and their relocations, before any of the program's code).
    for (const QByteArray& step : steps)
        state.counters["at_" + step.toStdString() + "_ms"] = median(marks[step]) * 1000;
    if (!floorMains.empty()) state.counters["floor_at_main_ms"] = median(floorMains) * 1000;
    // What eviction left of the file in the cache (0 when it worked).
    if (uncached) state.counters["cached_pages_before"] = median(cachedBefore);
    if (floor && median(floors) > 0) {
        state.counters["floor_ms"] = median(floors) * 1000;
        // Aim: at most 2.
        state.counters["first_x_floor"] = median(firsts) / median(floors);
        state.counters["list_x_floor"] = median(lists) / median(floors);
    }
}

Display& display() {
    static Display shared;
    return shared;
}

// A home with a library of `meetings`, started once so that its one-time back-fill is done;
// kept for the whole run. None when that start showed no frame.
Home* startedHome(int meetings) {
    static std::map<int, std::unique_ptr<Home>> homes;
    std::unique_ptr<Home>& home = homes[meetings];
    if (!home) {
        auto made = std::make_unique<Home>(display().name, meetings);
        QProcess first;
        if (startUntilFirstFrame(first, *made) < 0) return nullptr;
        QThread::sleep(20);
        stop(first);
        home = std::move(made);
    }
    return home.get();
}

// Argument 0: the renderer (0 OpenGL, 1 the software scene graph); 1: the library's meetings.
void BM_ColdStartToFirstFrame(benchmark::State& state) {
    Home* home = startedHome(int(state.range(1)));
    if (!home) {
        state.SkipWithError("the first start showed no frame");
        return;
    }
    timeStarts(state, *home, QStringLiteral(VESKARA), true);
}
BENCHMARK(BM_ColdStartToFirstFrame)
    ->ArgsProduct({{0, 1}, {10000}})
    ->ArgsProduct({{0, 1}, {1000, 50000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same start after an end that was no orderly close (a crash, a kill, a power loss): the
// window, and the list with it, come first; the check of every page runs behind them.
void BM_UncleanStartToFirstFrame(benchmark::State& state) {
    Home* home = startedHome(int(state.range(1)));
    if (!home) {
        state.SkipWithError("the first start showed no frame");
        return;
    }
    timeStarts(state, *home, QStringLiteral(VESKARA), true, true);
}
BENCHMARK(BM_UncleanStartToFirstFrame)
    ->ArgsProduct({{1}, {1000, 10000, 50000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The same start with the library not in the page cache.
void BM_UncachedStartToFirstFrame(benchmark::State& state) {
    Home* home = startedHome(int(state.range(1)));
    if (!home) {
        state.SkipWithError("the first start showed no frame");
        return;
    }
    timeStarts(state, *home, QStringLiteral(VESKARA), true, false, true);
}
BENCHMARK(BM_UncachedStartToFirstFrame)
    ->ArgsProduct({{1}, {1000, 10000, 50000}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// The libraries the program's modules carry (FFmpeg, the PDF and OCR readers, Evolution's
// calendars, PocketSphinx and the resampler, the speech toolkit, which lies outside the loader's
// search path), which every start loaded while they were linked into the program.
const char* const moduleLibraries = "libavformat.so.59 libavcodec.so.59 libtesseract.so.5 "
                                    "liblept.so.5 libpoppler-qt6.so.3 libecal-2.0.so.2 libedataserver-1.2.so.27 "
                                    "libical-glib.so.3 libpocketsphinx.so.3 libsphinxbase.so.3 libswresample.so.4 "
                                    "libavutil.so.57 " SPEECH_TOOLKIT_LIBRARIES "/libsherpa-onnx-c-api.so "
                                    SPEECH_TOOLKIT_LIBRARIES "/libonnxruntime.so";

// What opening those libraries on first use saves each start, measured in one loop: veskara as
// built, the same program with the modules' libraries preloaded (the loader's work as before they
// were modules), and quick_floor, in turn. Argument: the renderer (0 OpenGL, 1 software); 10 000
// meetings. Counters: first_ms, preloaded_first_ms, floor_ms, their ratios to the floor, and the
// loader's end (at_main_ms, preloaded_at_main_ms, floor_at_main_ms).
void BM_ColdStartBesideTheModulesLibraries(benchmark::State& state) {
    Home* home = startedHome(10000);
    if (!home) {
        state.SkipWithError("the first start showed no frame");
        return;
    }
    const bool software = state.range(0) == 1;
    std::map<std::string, std::vector<double>> figures;
    const auto mainOf = [](const Frames& frames) {
        for (const auto& [step, at] : frames.marks)
            if (step == "main") return at;
        return -1.0;
    };
    for (auto _ : state) {
        const struct {
            const char* name;
            QString program;
            QString preload;
        } runs[] = {{"", QStringLiteral(VESKARA), {}},
                    {"preloaded_", QStringLiteral(VESKARA), QString::fromLatin1(moduleLibraries)},
                    {"floor_", QStringLiteral(QUICK_FLOOR), {}}};
        double total = 0;
        for (const auto& run : runs) {
            QProcess app;
            const Frames frames = startUntilFrames(app, *home, software, run.program, run.preload);
            if (frames.first < 0) {
                state.SkipWithError("no first frame");
                return;
            }
            figures[std::string(run.name) + "first"].push_back(frames.first);
            figures[std::string(run.name) + "at_main"].push_back(mainOf(frames));
            total += frames.first;
            state.PauseTiming();
            QThread::sleep(1);
            stop(app);
            state.ResumeTiming();
        }
        state.SetIterationTime(total);
    }
    const auto median = [](std::vector<double> values) {
        if (values.empty()) return 0.0;
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    for (const auto& [name, values] : figures)
        state.counters[name + "_ms"] = median(values) * 1000;
    const double floor = median(figures["floor_first"]);
    if (floor > 0) {
        // Aim: at most 2.
        state.counters["first_x_floor"] = median(figures["first"]) / floor;
        state.counters["preloaded_x_floor"] = median(figures["preloaded_first"]) / floor;
    }
}
BENCHMARK(BM_ColdStartBesideTheModulesLibraries)->Arg(1)->Arg(0)->UseManualTime()->Iterations(9)->Unit(benchmark::kMillisecond);

// The floor: the minimal Qt Quick window in the same environment.
void BM_QuickFloorToFirstFrame(benchmark::State& state) {
    static Home home(display().name, 1000);
    timeStarts(state, home, QStringLiteral(QUICK_FLOOR));
}
// Argument: the library's meetings. The software renderer, whose scene lives in anonymous memory
// too, as on a machine without a GPU.
void BM_AnonymousMemoryWithTheList(benchmark::State& state) {
    static std::map<int, std::unique_ptr<Home>> homes;
    const int meetings = int(state.range(0));
    std::unique_ptr<Home>& home = homes[meetings];
    if (!home) {
        home = std::make_unique<Home>(display().name, meetings);
        QProcess first;
        if (startUntilFirstFrame(first, *home) < 0) {
            state.SkipWithError("the first start showed no frame");
            return;
        }
        // The one-time back-fills (after an update, every summary is scanned once more).
        QThread::sleep(150);
        stop(first);
    }
    std::vector<double> at5, at30, floors;
    for (auto _ : state) {
        QProcess app;
        if (startUntilFrames(app, *home, true, QStringLiteral(VESKARA)).list < 0) {
            state.SkipWithError("no list frame");
            return;
        }
        QThread::sleep(5);
        at5.push_back(double(anonymousKiB(app.processId())) / 1024.0);
        QThread::sleep(25);
        at30.push_back(double(anonymousKiB(app.processId())) / 1024.0);
        stop(app);
        QProcess floorApp;
        startUntilFrames(floorApp, *home, true, QStringLiteral(QUICK_FLOOR));
        QThread::sleep(5);
        floors.push_back(double(anonymousKiB(floorApp.processId())) / 1024.0);
        stop(floorApp);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0 : values[values.size() / 2];
    };
    state.counters["anon_5s_MiB"] = median(at5);
    state.counters["anon_30s_MiB"] = median(at30);
    state.counters["floor_quick_MiB"] = median(floors);
    state.counters["list_columns_MiB"] = listColumnsMiB(home->dir.filePath("data/veskara/veskara.sqlite"));
    state.counters["aim_MiB"] = meetings >= 50000 ? 150 : 0;
}
BENCHMARK(BM_AnonymousMemoryWithTheList)->Arg(10000)->Arg(50000)->Iterations(3)->Unit(benchmark::kSecond);

BENCHMARK(BM_QuickFloorToFirstFrame)->Arg(0)->Arg(1)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
