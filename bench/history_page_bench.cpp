// The history page typing into the sidebar's search on the library that library_bench generates
// (1 000, 10 000 or 50 000 meetings; made beside this program on first use): per keystroke the
// time the main thread spends in it, the time until the page shows the answer, and the longest
// the event loop stood still meanwhile (a 1 ms timer's largest gap); then a further page of a
// search. Aim: 50 ms of the main thread per keystroke at 10 000 meetings.
//
//   history_page_bench [--meetings=10000] [--repetitions=5]
#include "App/Sources/History/HistoryState.h"
#include "App/Sources/MainWindow/LibraryModel.h"
#include "Storage/Database/AppDatabase.h"
#include "Support/Clock.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QString besideProgram(const QString& name) {
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return QFileInfo(program).absoluteDir().filePath(name);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Figure {
    double mainThread = 0; // the call that starts the read
    double shown = 0;      // until the answer is on the page
    double stall = 0;      // the event loop's longest gap meanwhile
};

// Runs `step` and the event loop until `done`.
Figure timed(const std::function<void()>& step, const std::function<bool()>& done) {
    Figure figure;
    QElapsedTimer clock;
    qint64 last = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        figure.stall = std::max(figure.stall, double(now - last) / 1e6);
        last = now;
    });
    clock.start();
    step();
    figure.mainThread = double(clock.nsecsElapsed()) / 1e6;
    figure.stall = figure.mainThread;
    last = clock.nsecsElapsed();
    tick.start();
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    figure.shown = double(clock.nsecsElapsed()) / 1e6;
    figure.stall = std::max(figure.stall, double(clock.nsecsElapsed() - last) / 1e6);
    return figure;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    int meetings = 10'000;
    int repetitions = 5;
    for (const QString& argument : application.arguments().mid(1)) {
        if (argument.startsWith(QLatin1String("--meetings=")))
            meetings = std::max(2, argument.mid(11).toInt());
        else if (argument.startsWith(QLatin1String("--repetitions=")))
            repetitions = std::max(1, argument.mid(14).toInt());
    }
    const QString file = besideProgram(QStringLiteral("library_bench-%1.sqlite").arg(meetings));
    if (!QFileInfo::exists(file)) {
        QProcess generate;
        generate.setProcessChannelMode(QProcess::ForwardedChannels);
        generate.start(QStringLiteral(LIBRARY_BENCH), {QStringLiteral("--generate"),
                                                       QStringLiteral("--meetings=%1").arg(meetings)});
        if (!generate.waitForFinished(-1) || !QFileInfo::exists(file)) {
            std::fprintf(stderr, "history_page_bench: library_bench made no library\n");
            return 1;
        }
    }
    support::ManualClock clock(QDateTime(QDate(2026, 12, 18), QTime(9, 0), Qt::UTC));
    app::LibraryModel library(storage::AppDatabase::open(file), clock);
    const QUuid area = library.database()->writer().read([](sql::Connection& c) {
        return *c.fetchValue<QUuid>(QStringLiteral("SELECT id FROM area ORDER BY rowid LIMIT 1"));
    });
    app::HistoryState state(library, clock);
    state.show();

    struct Case {
        const char* name;
        QString search;
        bool inArea;
    };
    const Case cases[] = {{"keystroke, two common prefixes", QStringLiteral("Lieferung Rabat"), false},
                          {"keystroke, area + search", QStringLiteral("Budget"), true},
                          {"keystroke, rare term", QStringLiteral("Kaltenbrunner"), false}};
    std::printf("\n%d meetings, medians of %d\n%-34s %12s %10s %10s %8s\n", meetings, repetitions, "operation",
                "main ms", "shown ms", "stall ms", "total");
    for (const Case& c : cases) {
        state.choosePlace(c.inArea ? QStringLiteral("area") : QStringLiteral("all"),
                          area.toString(QUuid::WithoutBraces));
        std::vector<double> main, shown, stall;
        for (int r = 0; r < repetitions; ++r) {
            library.setSearchText(QString());
            const Figure f = timed([&] { library.setSearchText(c.search); }, [&] { return !state.loading(); });
            main.push_back(f.mainThread);
            shown.push_back(f.shown);
            stall.push_back(f.stall);
        }
        std::printf("%-34s %12.3f %10.3f %10.3f %8lld\n", c.name, median(main), median(shown), median(stall),
                    state.total());
    }
    // A further page of a search, far down its list.
    state.choosePlace(QStringLiteral("all"));
    library.setSearchText(QStringLiteral("Lieferung Rabat"));
    timed([] {}, [&] { return !state.loading(); });
    std::vector<double> main, shown, stall;
    for (int r = 0; r < repetitions * 10 && !state.exhausted(); ++r) {
        const qsizetype before = state.loaded().size();
        const Figure f = timed([&] { state.loadMore(); },
                               [&] { return !state.loading() && state.loaded().size() > before; });
        main.push_back(f.mainThread);
        shown.push_back(f.shown);
        stall.push_back(f.stall);
    }
    std::printf("%-34s %12.3f %10.3f %10.3f %8lld\n", "search loadMore (pages 2 on)", median(main), median(shown),
                median(stall), qint64(state.loaded().size()));
    std::fflush(stdout);
    return 0;
}
