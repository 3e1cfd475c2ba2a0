// A cloud transcript of a million words (about 75 MB, under the answer cap) taken as the app takes
// it: the Soniox client's run against a scripted service, then the filing of its turns into the
// library as the speaker separation files a single track: the answer's archive file and the
// track's turns on a worker thread, then the Markdown mirror on the main thread. A 10 ms timer on
// the main thread measures the longest gap between its ticks, for the run from the transcript's
// answer to its result and for the filing; at every tick during the filing it also saves the
// meeting's notes, as a user typing meanwhile does, and the longest of those saves is kept. The peak
// RSS of the process is read with getrusage.
#include "App/Sources/Mirror/MirrorWriter.h"
#include "App/Sources/SpeakerSeparation/TrackFiling.h"
#include "BenchMeeting.h"
#include "BatchTranscription/SonioxBatch.h"
#include "BatchTranscription/WAVExport.h"
#include "Sql/Record.h"
#include "ZenthAccess/Outcome.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <sys/resource.h>

namespace {

using namespace batchtranscription;
using namespace std::chrono_literals;

constexpr int words = 1'000'000;

double peakRssMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Two speakers taking turns at every word: each word is its own turn, the most turns an answer of
// this size can hold.
QByteArray transcriptAnswer() {
    QByteArray body = QByteArrayLiteral("{\"id\":\"tr1\",\"text\":\"\",\"tokens\":[");
    body.reserve(80 * qsizetype(words));
    for (int i = 0; i < words; ++i) {
        if (i > 0) body += ',';
        const qint64 start = qint64(i) * 100;
        body += "{\"text\":\"" + QByteArray(i % 3 ? " ja" : " nein") +
                "\",\"start_ms\":" + QByteArray::number(start) +
                ",\"end_ms\":" + QByteArray::number(start + 80) + ",\"speaker\":\"" +
                (i % 2 ? "2\"}" : "1\",\"language\":\"de\"}");
    }
    body += "]}";
    return body;
}

// The service: every step answers at once from the event loop, the transcript with `transcript`.
class ScriptedService : public HTTPClient {
public:
    explicit ScriptedService(QByteArray transcript) : transcript_(std::move(transcript)) {}
    std::function<void()> onTranscript;

    void data(const zenthaccess::HttpRequest& request, HTTPReply reply) override {
        const QString path = request.url.path();
        QByteArray body = "{}";
        if (request.method == "POST" && path.endsWith("/transcriptions")) {
            body = R"({"id":"tr1","status":"queued"})";
        } else if (request.method == "GET" && path.endsWith("/transcript")) {
            if (onTranscript) onTranscript();
            body = transcript_;
        } else if (request.method == "GET") {
            body = R"({"id":"tr1","status":"completed","audio_duration_ms":)" +
                   QByteArray::number(qint64(words) * 100 + 1000) + "}";
        }
        zenthaccess::post([reply = std::move(reply), body] { reply(zenthaccess::HttpAnswer{body, 200}); });
    }
    void upload(const zenthaccess::HttpRequest&, const QString&, HTTPReply reply) override {
        zenthaccess::post([reply = std::move(reply)] {
            reply(zenthaccess::HttpAnswer{R"({"id":"file1"})", 200});
        });
    }

private:
    QByteArray transcript_;
};

void BM_MillionWordTranscript(benchmark::State& state) {
    QTemporaryDir dir;
    const QString audio = dir.filePath(QStringLiteral("system.wav"));
    {
        QFile file(audio);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write the audio");
        const QByteArray samples(32'000, '\0');
        file.write(WAVExport::header(samples.size()) + samples);
    }
    const auto database = storage::AppDatabase::open(dir.filePath(QStringLiteral("library.sqlite")));
    const QUuid meetingId = bench::addBenchMeeting(*database);
    QDir(dir.path()).mkpath(QStringLiteral("Mirror"));
    app::MirrorWriter mirror(database, storage::MarkdownMirror(dir.filePath(QStringLiteral("Mirror"))));

    QByteArray answer = transcriptAnswer();
    const double answerMB = double(answer.size()) / 1e6;
    auto service = std::make_shared<ScriptedService>(std::move(answer));
    const double rssBefore = peakRssMiB();
    SonioxBatch client(QStringLiteral("sk-bench"), service, Poller(10ms, 1800s));

    for (auto _ : state) {
        QElapsedTimer sinceTick, whole, filing;
        qint64 longest = 0, longestNote = 0;
        bool measuring = false, filingNow = false;
        int notes = 0;
        QTimer ticks;
        ticks.setInterval(10);
        QObject::connect(&ticks, &QTimer::timeout, [&] {
            if (measuring) longest = std::max(longest, sinceTick.nsecsElapsed());
            if (filingNow) {
                QElapsedTimer note;
                note.start();
                database->updateNotes(QStringLiteral("Notiz %1").arg(++notes), meetingId);
                longestNote = std::max(longestNote, note.nsecsElapsed());
            }
            sinceTick.restart();
        });
        service->onTranscript = [&] {
            measuring = true;
            whole.start();
            sinceTick.restart();
        };
        std::optional<BatchOutcome> outcome;
        bool filed = false;
        std::optional<QString> filingError;
        qint64 readStall = 0, filingNs = 0, trackNs = 0, mirrorNs = 0, filingStall = 0;
        qsizetype turns = 0;
        ticks.start();
        sinceTick.start();
        const audiocapture::RecordingStore store(dir.path());
        store.createFolder(meetingId);
        const auto run = client.transcribe(audio, BatchOptions{}, {}, [&](BatchOutcome result) {
            longest = std::max(longest, sinceTick.nsecsElapsed());
            readStall = longest;
            longest = 0;
            filing.start();
            outcome = std::move(result);
            if (!outcome->ok()) {
                filed = true;
                return;
            }
            // What the speaker separation does with a single track's result.
            turns = outcome->value().utterances.size();
            filingNow = true;
            QThreadPool::globalInstance()->start([&, result = outcome->value()] {
                QElapsedTimer step;
                step.start();
                std::optional<QString> error;
                try {
                    app::TrackFiling::fileSystemTrack(*database, store, meetingId, result);
                } catch (const std::exception& e) {
                    error = QString::fromUtf8(e.what());
                }
                const qint64 ns = step.nsecsElapsed();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [&, ns, error] {
                        trackNs = ns;
                        filingError = error;
                        filingNow = false;
                        QElapsedTimer step;
                        step.start();
                        mirror.writeNow(meetingId);
                        mirrorNs = step.nsecsElapsed();
                        filingNs = filing.nsecsElapsed();
                        filingStall = longest = std::max(longest, sinceTick.nsecsElapsed());
                        sinceTick.restart();
                        filed = true;
                    },
                    Qt::QueuedConnection);
            });
        });
        while (!filed)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        state.SetIterationTime(double(whole.nsecsElapsed()) / 1e9);
        ticks.stop();
        state.counters["longest_stall_ms"] = double(std::max(longest, readStall)) / 1e6;
        state.counters["read_stall_ms"] = double(readStall) / 1e6;
        state.counters["filing_stall_ms"] = double(longest) / 1e6;
        state.counters["mirror_stall_ms"] = double(filingStall) / 1e6;
        state.counters["filing_ms"] = double(filingNs) / 1e6;
        state.counters["worker_ms"] = double(trackNs) / 1e6;
        state.counters["longest_note_ms"] = double(longestNote) / 1e6;
        state.counters["notes_saved"] = double(notes);
        state.counters["mirror_ms"] = double(mirrorNs) / 1e6;
        state.counters["turns"] = double(turns);
        state.counters["answer_mb"] = answerMB;
        state.counters["peak_rss_mib"] = peakRssMiB();
        state.counters["rss_before_mib"] = rssBefore;
        if (!outcome->ok()) state.SkipWithError(outcome->problem().description().toStdString().c_str());
        if (filingError) state.SkipWithError(filingError->toStdString().c_str());
        if (!mirror.lastErrorText().isEmpty())
            state.SkipWithError(mirror.lastErrorText().toStdString().c_str());
    }
}
// One run a process: the peak RSS is the process's own.
BENCHMARK(BM_MillionWordTranscript)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
