// Attaching a 100 MB file to a meeting: the longest the main thread goes without handling its
// events while the add runs (a 1 ms timer on the main thread measures the gaps), and the whole
// add. Beside it, what a copy on the main thread alone would hold it for.
#include "App/Sources/Attachments/MeetingAttachments.h"
#include "BenchMeeting.h"
#include "Sql/Record.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr qint64 fileBytes = 100'000'000;

// Members initialise in declaration order, so `dir` must stay above `source`, which takes its path
// from it. Each benchmark builds its fixture before its loop, so writing the source isn't timed.
struct Fixture {
    QTemporaryDir dir;
    std::shared_ptr<storage::AppDatabase> database = storage::AppDatabase::inMemory();
    QUuid meetingId = bench::addBenchMeeting(*database);
    QString source = dir.filePath(QStringLiteral("Folien.txt"));

    Fixture() {
        QFile file(source);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the source");
        QByteArray line = QByteArrayLiteral("Umsatz Quartal Zahlen Planung Budget Folie ");
        QByteArray chunk;
        while (chunk.size() < (1 << 20)) chunk += line;
        // Whole 43-byte lines overshoot 1 MiB by 22 bytes; the cut makes each chunk exactly
        // 1,048,576 bytes.
        chunk.truncate(1 << 20);
        // 95 full chunks make 99,614,720 bytes, so the 96th round writes just the remaining
        // 385,280.
        for (qint64 written = 0; written < fileBytes; written += chunk.size())
            file.write(chunk.constData(), std::min<qint64>(chunk.size(), fileBytes - written));
    }
};

void BM_AttachOneHundredMegabytes(benchmark::State& state) {
    Fixture fixture;
    attachments::MeetingAttachments model(fixture.database, fixture.dir.filePath(QStringLiteral("Attachments")));
    for (auto _ : state) {
        QElapsedTimer sinceTick, whole;
        qint64 longest = 0;
        QTimer ticks;
        ticks.setInterval(1);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            sinceTick.restart();
        });
        bool done = false;
        // Connected before `add`, so a finish signalled during the call still ends the wait. The
        // lambda refers to this iteration's `done` while `model` outlives it, hence the disconnect
        // below.
        const auto connection = QObject::connect(&model, &attachments::MeetingAttachments::addFinished,
                                                 [&] { done = true; });
        ticks.start();
        whole.start();
        sinceTick.start();
        model.add({fixture.source}, fixture.meetingId);
        // No tick can fire while `add` holds the main thread, so its own stretch is counted here,
        // and the restart keeps the next tick from counting it again.
        longest = std::max(longest, sinceTick.nsecsElapsed());
        sinceTick.restart();
        while (!done) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
        state.counters["longest_stall_ms"] = double(longest) / 1e6;
        ticks.stop();
        QObject::disconnect(connection);
        if (!model.errorText(fixture.meetingId).isEmpty())
            state.SkipWithError(model.errorText(fixture.meetingId).toStdString().c_str());
    }
}
// With manual time the result is what `SetIterationTime` was given, in seconds, so setting up the
// timer and connections stays out of it.
BENCHMARK(BM_AttachOneHundredMegabytes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_CopyOnTheMainThreadAlone(benchmark::State& state) {
    Fixture fixture;
    int n = 0;
    for (auto _ : state) {
        const QString target = fixture.dir.filePath(QStringLiteral("copy-%1").arg(++n));
        QElapsedTimer timer;
        timer.start();
        // Nothing handles events during this call, so its whole duration is the stall. An empty
        // string means success.
        const QString failure = attachments::MeetingAttachments::copyFile(fixture.source, target, fileBytes);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (!failure.isEmpty()) state.SkipWithError(failure.toStdString().c_str());
        // Removed after the time is taken, so deletion isn't measured and copies don't pile up.
        QFile::remove(target);
    }
}
BENCHMARK(BM_CopyOnTheMainThreadAlone)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char** argv) {
    // Must precede the `QApplication`, which picks its platform plugin on construction; offscreen
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
