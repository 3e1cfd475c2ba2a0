#include "LocalTranscription/LocalBatchTranscriber.h"

#include "LocalTranscription/LocalTurns.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QScopeGuard>
#include <atomic>
#include <thread>

namespace localtranscription {

using namespace batchtranscription;

namespace {

// One run: the context object lives on the caller's thread and carries `done` there.
class LocalRun : public BatchRun, public std::enable_shared_from_this<LocalRun> {
public:
    explicit LocalRun(BatchDone done) : done_(std::move(done)), context_(std::make_unique<QObject>()) {}

    void report(BatchOutcome outcome) {
        auto self = shared_from_this();
        QMetaObject::invokeMethod(
            context_.get(),
            [self, outcome = std::move(outcome)]() mutable { self->deliver(std::move(outcome)); },
            Qt::QueuedConnection);
    }
    void cancel() override {
        if (cancelled_.exchange(true)) return;
        report(BatchFailure(Cancelled{}));
    }
    bool isCancelled() const { return cancelled_; }
    // The last reference of a worker is given up on the caller's thread, where the context lives.
    static void release(std::shared_ptr<LocalRun> run) {
        QObject* context = run->context_.get();
        QMetaObject::invokeMethod(
            context, [run = std::move(run)] {}, Qt::QueuedConnection);
    }

private:
    void deliver(BatchOutcome outcome) {
        if (delivered_) return;
        delivered_ = true;
        BatchDone done = std::move(done_);
        done(std::move(outcome));
    }

    BatchDone done_;
    std::unique_ptr<QObject> context_;
    std::atomic<bool> cancelled_{false};
    bool delivered_ = false;
};

} // namespace

LocalBatchTranscriber::LocalBatchTranscriber(std::shared_ptr<LocalSpeechEngine> engine, support::Clock& clock)
    : engine_(std::move(engine)), clock_(clock) {}

QString LocalBatchTranscriber::modelText() {
    return QStringLiteral("parakeet-ultra + pyannote/wespeaker");
}

std::shared_ptr<BatchRun> LocalBatchTranscriber::transcribe(const QString& file, const BatchOptions& options,
                                                            BatchProgress progress, BatchDone done) {
    auto run = std::make_shared<LocalRun>(std::move(done));
    std::optional<int> exact;
    std::optional<int> minimum;
    if (options.speakers) {
        if (options.speakers->kind == BatchOptions::SpeakerHint::Kind::exactly)
            exact = options.speakers->count;
        else
            minimum = options.speakers->count;
    }
    std::thread([run, engine = engine_, &clock = clock_, file, exact, minimum,
                 progress = std::move(progress)]() mutable {
        const auto finally = qScopeGuard([&run] { LocalRun::release(std::move(run)); });
        try {
            if (!LocalModelFiles::verifyInstalled(LocalSpeechModel::final))
                throw LocalSpeechError::notInstalled(LocalSpeechModel::final);
            const QDateTime started = clock.now();
            if (progress) progress(QStringLiteral("Text wird auf diesem Computer erkannt \u2026"));
            std::vector<LocalTurns::Word> words;
            for (const WordTiming& w : engine->transcribeWords(file).result())
                words.push_back({w.text, w.start, w.end});
            if (run->isCancelled()) return;
            if (progress) progress(QStringLiteral("Sprecher werden auf diesem Computer getrennt \u2026"));
            std::vector<LocalTurns::Turn> turns;
            for (const LocalSpeechEngine::Turn& t : engine->diarize(file, exact, minimum).result())
                turns.push_back({t.speaker, t.start, t.end});
            if (run->isCancelled()) return;
            BatchResult result;
            result.provider = BatchProvider::local;
            result.model = modelText();
            result.utterances = LocalTurns::build(words, turns, 1.5, 30.0);
            result.audioDurationMs = words.empty() ? 0 : LocalTurns::milliseconds(words.back().end);
            result.processingSeconds = static_cast<double>(started.msecsTo(clock.now())) / 1000.0;
            result.createdAt = clock.now();
            run->report(std::move(result));
        } catch (const support::Error& error) {
            run->report(BatchFailure(BatchError::providerFailed(BatchProvider::local, error.description())));
        } catch (const std::exception& error) {
            run->report(BatchFailure(
                BatchError::providerFailed(BatchProvider::local, QString::fromLocal8Bit(error.what()))));
        }
    }).detach();
    return run;
}

} // namespace localtranscription
