#pragma once

#include "BatchTranscription/SonioxBatch.h"

#include <QObject>
#include <chrono>
#include <memory>

namespace batchtranscription {

// One call of SonioxBatch::transcribe: upload, create, wait, fetch, parse, on the event loop of
// the thread that started it; the multipart file is written on a worker. It keeps itself alive
// until it has reported and its worker is done. Internal to the module.
class SonioxRun : public BatchRun, public std::enable_shared_from_this<SonioxRun> {
public:
    SonioxRun(SonioxBatch client, QString file, BatchOptions options, BatchProgress progress, BatchDone done);
    ~SonioxRun() override;

    void start();
    void cancel() override;

private:
    void multipartWritten(std::shared_ptr<support::TemporaryFile> file, std::optional<AudioFileError> error);
    void upload();
    void create();
    void poll();
    void fetch(std::optional<qint64> durationMs);
    void transcriptRead(zenthaccess::Outcome<BatchResult, BatchError> parsed);
    // One request of the run; `next` gets the body unless the run failed or ended meanwhile.
    void send(zenthaccess::HttpRequest request, const std::optional<QString>& file,
              std::function<void(const QByteArray&)> next);
    // Starts the clean-up of what the service holds, then ends.
    void fail(const BatchFailure& failure);
    void end(BatchOutcome outcome);
    void releaseWhenIdle();

    SonioxBatch client_;
    QString file_;
    BatchOptions options_;
    BatchProgress progress_;
    BatchDone done_;
    std::unique_ptr<QObject> anchor_; // context of posts and pauses, on the starting thread
    std::shared_ptr<zenthaccess::RequestCancel> cancel_;
    std::shared_ptr<SonioxRun> keepAlive_;
    std::shared_ptr<support::TemporaryFile> multipart_;
    std::unique_ptr<support::TimerHandle> pause_;
    // The whole wait for the job, status requests included, ends then: the pauses' budget and one
    // status request's time after the job was made.
    QDateTime pollingEnds_;
    QString base_;
    QString boundary_;
    std::optional<QString> fileID_;
    std::optional<QString> transcriptionID_;
    std::chrono::milliseconds elapsed_{0};
    QDateTime started_;
    bool ended_ = false;
    bool reported_ = false;
    bool writing_ = false; // a worker thread is busy for the run (the multipart file, the transcript)
};

} // namespace batchtranscription
