// Quitting right after a start: the built veskara is started on library_bench's library (10 000
// meetings, or --meetings=N), and as soon as its main window shows its first frame it is asked to
// quit (SIGTERM, the orderly way out); timed is the span from that request to the end of the
// process (aim: under 1 s at 50 000 meetings). "pending" starts with the notes-task back-fill still
// to do for every meeting (its remembered digests removed before each run), the worst case of a
// first start on an older library; "done" starts after a start that finished it. Each run is on a
// private Xvfb (or the DISPLAY given), in one private home whose copy of the library stays there.

#include "Storage/Database/AppDatabase.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>

#include "GeneratedLibrary.h"
#include "PrivateDisplay.h"
#include <stdexcept>
#include <utility>

namespace {

int meetings = 10'000;

using Display = bench::PrivateDisplay;

// A home with its own copy of the library, past the first-run steps.
struct Home {
    QTemporaryDir dir;
    QString library;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    explicit Home(const QString& display) {
        QDir().mkpath(dir.filePath("data/veskara"));
        library = dir.filePath("data/veskara/veskara.sqlite");
        if (!QFile::copy(bench::generatedLibrary(meetings), library))
            throw std::runtime_error("cannot copy the library");
        QFile::setPermissions(library, QFile::ReadOwner | QFile::WriteOwner);
        auto database = storage::AppDatabase::open(library);
        database->acknowledgeConsent(QDateTime::currentDateTimeUtc());
        database->saveSelfContact(QStringLiteral("Ada"));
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
    void forgetBackfill() const {
        storage::AppDatabase::open(library)->writer().write(
            [](sql::Connection& c) { c.execute(QStringLiteral("DELETE FROM notesTaskScan")); });
    }
};

bool startUntilFirstFrame(QProcess& app, const Home& home) {
    app.setProcessEnvironment(home.environment);
    QElapsedTimer clock;
    clock.start();
    app.start(QStringLiteral(VESKARA), {});
    QByteArray log;
    while (!log.contains("first frame")) {
        if (app.state() == QProcess::NotRunning || clock.elapsed() > 120'000) return false;
        app.waitForReadyRead(5);
        log += app.readAllStandardError();
    }
    return true;
}

// Seconds from the quit request to the end of the process; negative when it had to be killed.
double quit(QProcess& app) {
    QElapsedTimer clock;
    clock.start();
    app.terminate();
    if (!app.waitForFinished(60'000)) {
        app.kill();
        app.waitForFinished(5000);
        return -1;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

Display& display() {
    static Display d;
    return d;
}

Home& home() {
    static Home h(display().name);
    return h;
}

void BM_QuitRightAfterTheFirstFrame(benchmark::State& state) {
    const bool pending = state.range(0) == 0;
    if (!pending) {
        // One start that finishes the back-fill.
        QProcess first;
        if (!startUntilFirstFrame(first, home())) return state.SkipWithError("the first start showed no frame");
        QThread::sleep(meetings / 1000 + 10);
        quit(first);
    }
    for (auto _ : state) {
        state.PauseTiming();
        if (pending) home().forgetBackfill();
        QProcess app;
        if (!startUntilFirstFrame(app, home())) return state.SkipWithError("no first frame");
        state.ResumeTiming();
        const double seconds = quit(app);
        if (seconds < 0) return state.SkipWithError("did not quit within a minute");
        state.SetIterationTime(seconds);
    }
    state.counters["meetings"] = meetings;
}
// Argument 0: the back-fill pending for every meeting; 1: done before.
BENCHMARK(BM_QuitRightAfterTheFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (const QString a = QString::fromLocal8Bit(argv[i]); a.startsWith(QLatin1String("--meetings=")))
            meetings = a.mid(11).toInt();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
