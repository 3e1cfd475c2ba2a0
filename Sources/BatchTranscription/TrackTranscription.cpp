#include "TrackTranscription.h"

#include "BatchTranscription/WAVExport.h"

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <algorithm>

namespace batchtranscription {

namespace {

// What the service says about this file, bounded by the file: a span starting past its audio (more
// than a rounding's worth) is not of this file and goes, one reaching past its end is cut to it, one
// before its start or ending before it starts is cut to fit; and no more speakers than a track can
// hold, nor labels longer than any service gives: a result with either is refused.
BatchOutcome bounded(BatchOutcome outcome, qint64 fileMs, BatchProvider provider) {
    if (!outcome.ok()) return outcome;
    BatchResult result = outcome.value();
    if (result.speakerCount() > maxSpeakersPerTrack)
        return BatchFailure(BatchError::unreadableResponse(
            provider, QStringLiteral("%1 speakers in one track").arg(result.speakerCount())));
    QList<BatchUtterance> kept;
    for (BatchUtterance& utterance : result.utterances) {
        if (utterance.speaker.size() > maxSpeakerLabel)
            return BatchFailure(BatchError::unreadableResponse(
                provider, QStringLiteral("a speaker label of %1 characters").arg(utterance.speaker.size())));
        if (utterance.startMs > fileMs + trackEndToleranceMs) continue;
        utterance.startMs = std::clamp<qint64>(utterance.startMs, 0, fileMs);
        utterance.endMs = std::clamp<qint64>(utterance.endMs, utterance.startMs, fileMs);
        kept.append(std::move(utterance));
    }
    result.utterances = std::move(kept);
    result.audioDurationMs = std::clamp<qint64>(result.audioDurationMs, 0, fileMs);
    return result;
}

class TrackRun : public BatchRun, public std::enable_shared_from_this<TrackRun> {
public:
    TrackRun(std::shared_ptr<BatchTranscriber> transcriber, BatchOptions options, BatchProgress progress,
             BatchDone done)
        : transcriber_(std::move(transcriber)), options_(std::move(options)), progress_(std::move(progress)),
          done_(std::move(done)), anchor_(std::make_unique<QObject>()) {}

    void start(const QString& caf) {
        keepAlive_ = shared_from_this();
        exporting_ = true;
        QObject* anchor = anchor_.get();
        const std::weak_ptr<TrackRun> weak = weak_from_this();
        QThreadPool::globalInstance()->start([anchor, weak, caf] {
            std::shared_ptr<TemporaryWAV> wav;
            std::optional<AudioFileError> error;
            try {
                wav = std::make_shared<TemporaryWAV>(WAVExport::exportTemporary(caf));
            } catch (const AudioFileError& failed) {
                error = failed;
            }
            QMetaObject::invokeMethod(
                anchor,
                [weak, wav, error] {
                    if (const auto self = weak.lock()) self->exported(wav, error);
                },
                Qt::QueuedConnection);
        });
    }

    void cancel() override {
        if (ended_) return;
        if (inner_) {
            inner_->cancel(); // it reports Cancelled through end()
            return;
        }
        end(BatchFailure(Cancelled{}));
    }

private:
    void exported(std::shared_ptr<TemporaryWAV> wav, const std::optional<AudioFileError>& error) {
        exporting_ = false;
        if (ended_) {
            releaseWhenIdle(); // the WAV goes with `wav`
            return;
        }
        if (error) {
            end(BatchFailure(*error));
            return;
        }
        wav_ = std::move(wav);
        const std::weak_ptr<TrackRun> weak = weak_from_this();
        inner_ = transcriber_->transcribe(
            wav_->path(), options_, progress_,
            [weak, fileMs = wav_->durationMs(), provider = transcriber_->provider()](BatchOutcome outcome) {
                if (const auto self = weak.lock()) self->end(bounded(std::move(outcome), fileMs, provider));
            });
    }

    void end(BatchOutcome outcome) {
        if (ended_) return;
        ended_ = true;
        wav_.reset();
        inner_.reset();
        QMetaObject::invokeMethod(
            anchor_.get(),
            [self = shared_from_this(), outcome = std::move(outcome)] {
                self->reported_ = true;
                if (const BatchDone done = std::exchange(self->done_, nullptr)) done(outcome);
                self->transcriber_.reset();
                self->releaseWhenIdle();
            },
            Qt::QueuedConnection);
    }

    void releaseWhenIdle() {
        if (reported_ && !exporting_) keepAlive_.reset();
    }

    std::shared_ptr<BatchTranscriber> transcriber_;
    BatchOptions options_;
    BatchProgress progress_;
    BatchDone done_;
    std::unique_ptr<QObject> anchor_;
    std::shared_ptr<TrackRun> keepAlive_;
    std::shared_ptr<TemporaryWAV> wav_;
    std::shared_ptr<BatchRun> inner_;
    bool exporting_ = false;
    bool ended_ = false;
    bool reported_ = false;
};

} // namespace

std::shared_ptr<BatchRun> transcribeTrack(std::shared_ptr<BatchTranscriber> transcriber, const QString& caf,
                                          const BatchOptions& options, BatchProgress progress,
                                          BatchDone done) {
    auto run =
        std::make_shared<TrackRun>(std::move(transcriber), options, std::move(progress), std::move(done));
    run->start(caf);
    return run;
}

} // namespace batchtranscription
