#include "SonioxRun.h"
#include "BatchTexts.h"

#include "BatchTranscription/SonioxAnswers.h"
#include "Support/PrivateTemporaryFolder.h"
#include "Support/TemporaryFiles.h"
#include "ZenthAccess/HalvorexAPI.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QMetaObject>
#include <QThreadPool>
#include <cerrno>

namespace batchtranscription {

namespace {

// Our temporary files begin with "veskara-"; the start-up clean-up knows them by that.
const support::TemporaryNames multipartNames{"veskara-", "XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX.multipart"};

} // namespace

SonioxRun::SonioxRun(SonioxBatch client, QString file, BatchOptions options, BatchProgress progress,
                     BatchDone done)
    : client_(std::move(client)), file_(std::move(file)), options_(std::move(options)),
      progress_(std::move(progress)), done_(std::move(done)), anchor_(std::make_unique<QObject>()),
      cancel_(std::make_shared<zenthaccess::RequestCancel>()) {}

SonioxRun::~SonioxRun() = default;

void SonioxRun::start() {
    keepAlive_ = shared_from_this();
    started_ = client_.clock().now();
    base_ = client_.base(options_);

    // The session credential goes only where the device would send its own requests.
    if (client_.license() &&
        !zenthaccess::HalvorexAPI::isSecureTransfer(QUrl(base_), client_.allowsLoopback())) {
        end(BatchFailure(zenthaccess::ZenthDeviceProblem::unavailable));
        return;
    }

    if (progress_) progress_(text("Soniox: Audio wird hochgeladen …"));
    const auto folder = support::privateTemporaryFolder();
    std::optional<support::TemporaryFile> created =
        folder ? support::TemporaryFile::create(*folder, multipartNames) : std::nullopt;
    if (!created) {
        end(BatchFailure(AudioFileError(AudioFileError::Kind::write, errno)));
        return;
    }
    auto multipart = std::make_shared<support::TemporaryFile>(std::move(*created));

    // Reading and writing a whole track takes a while; the event loop goes on meanwhile. The run
    // stays alive until the worker has reported, so `anchor` outlives it.
    writing_ = true;
    QObject* anchor = anchor_.get();
    const std::weak_ptr<SonioxRun> weak = weak_from_this();
    QThreadPool::globalInstance()->start(
        [anchor, weak, multipart, audio = file_, boundary = SonioxBatch::makeBoundary()] {
            auto error = SonioxBatch::writeMultipart(audio, boundary, *multipart);
            QMetaObject::invokeMethod(
                anchor,
                [weak, multipart, error, boundary] {
                    if (const auto self = weak.lock()) {
                        self->boundary_ = boundary;
                        self->multipartWritten(multipart, error);
                    }
                },
                Qt::QueuedConnection);
        });
}

void SonioxRun::cancel() {
    if (ended_) return;
    fail(BatchFailure(Cancelled{}));
}

void SonioxRun::multipartWritten(std::shared_ptr<support::TemporaryFile> file,
                                 std::optional<AudioFileError> error) {
    writing_ = false;
    if (ended_) {
        releaseWhenIdle();
        return;
    }
    if (error) {
        end(BatchFailure(*error));
        return;
    }
    multipart_ = std::move(file);
    upload();
}

void SonioxRun::upload() {
    auto request = client_.request("POST", base_ + QStringLiteral("/files"));
    request.setHeader("Content-Type", "multipart/form-data; boundary=" + boundary_.toUtf8());
    send(request, QFile::decodeName(multipart_->path()), [this](const QByteArray& body) {
        const auto answer = SonioxAnswers::decodeID(body, client_.provider());
        if (!answer.ok()) {
            fail(answer.problem());
            return;
        }
        // An id that would change the request's path is not taken, nor deleted later.
        if (!SonioxBatch::isUsableID(answer.value().id)) {
            fail(BatchError::unreadableResponse(client_.provider(), QStringLiteral("unusable file id")));
            return;
        }
        fileID_ = answer.value().id;
        if (progress_) progress_(text("Soniox transkribiert …"));
        create();
    });
}

void SonioxRun::create() {
    auto request = client_.request("POST", base_ + QStringLiteral("/transcriptions"));
    request.setHeader("Content-Type", "application/json");
    request.body = QJsonDocument(SonioxBatch::createBody(*fileID_, options_)).toJson(QJsonDocument::Compact);
    send(request, std::nullopt, [this](const QByteArray& body) {
        const auto answer = SonioxAnswers::decodeTranscription(body, client_.provider());
        if (!answer.ok()) {
            fail(answer.problem());
            return;
        }
        if (!SonioxBatch::isUsableID(answer.value().id)) {
            fail(BatchError::unreadableResponse(client_.provider(),
                                                QStringLiteral("unusable transcription id")));
            return;
        }
        transcriptionID_ = answer.value().id;
        // However slowly the service answers its status, the wait ends then.
        const std::chrono::milliseconds budget =
            std::max(client_.poller().timeout, std::chrono::milliseconds(0)) + SonioxBatch::requestTimeout;
        pollingEnds_ = client_.clock().now().addMSecs(budget.count());
        poll();
    });
}

void SonioxRun::poll() {
    const Poller& poller = client_.poller();
    if (poller.timeout < elapsed_ || client_.clock().now() >= pollingEnds_) {
        fail(BatchError::timedOut(client_.provider()));
        return;
    }
    auto status = client_.request("GET", base_ + QStringLiteral("/transcriptions/") + *transcriptionID_);
    // A status that drips in must not outlast the job's deadline.
    status.totalTimeout =
        std::chrono::milliseconds(std::max<qint64>(client_.clock().now().msecsTo(pollingEnds_), 1));
    send(status, std::nullopt,
         [this](const QByteArray& body) {
             const auto answer = SonioxAnswers::decodeTranscription(body, client_.provider());
             if (!answer.ok()) {
                 fail(answer.problem());
                 return;
             }
             const SonioxAnswers::Transcription& job = answer.value();
             if (job.status == QLatin1String("completed")) {
                 fetch(job.audioDurationMs);
                 return;
             }
             if (job.status == QLatin1String("error")) {
                 fail(BatchError::providerFailed(
                     client_.provider(),
                     job.errorMessage.value_or(job.errorType.value_or(text("Fehler ohne Beschreibung")))));
                 return;
             }
             const Poller& poller = client_.poller();
             const std::weak_ptr<SonioxRun> weak = weak_from_this();
             pause_ = poller.sleep(poller.interval, anchor_.get(), [weak] {
                 const auto self = weak.lock();
                 if (!self || self->ended_) return;
                 self->elapsed_ += self->client_.poller().interval;
                 self->poll();
             });
         });
}

void SonioxRun::fetch(std::optional<qint64> durationMs) {
    auto request = client_.request("GET", base_ + QStringLiteral("/transcriptions/") + *transcriptionID_ +
                                              QStringLiteral("/transcript"));
    // A transcript of many hours, one entry per token, is the largest answer of any service.
    request.maxAnswerBytes = SonioxBatch::maxTranscriptBytes;
    send(request,
         std::nullopt, [this, durationMs](const QByteArray& body) {
             // Reading a transcript of many hours takes a while; the event loop goes on meanwhile,
             // and the run stays alive until the worker has reported.
             writing_ = true;
             QObject* anchor = anchor_.get();
             const std::weak_ptr<SonioxRun> weak = weak_from_this();
             QThreadPool::globalInstance()->start([anchor, weak, body, durationMs, now = client_.clock().now()] {
                 auto parsed = std::make_shared<zenthaccess::Outcome<BatchResult, BatchError>>(
                     SonioxBatch::parse(body, durationMs, now));
                 QMetaObject::invokeMethod(
                     anchor,
                     [weak, parsed] {
                         if (const auto self = weak.lock()) self->transcriptRead(std::move(*parsed));
                     },
                     Qt::QueuedConnection);
             });
         });
}

void SonioxRun::transcriptRead(zenthaccess::Outcome<BatchResult, BatchError> parsed) {
    writing_ = false;
    if (ended_) {
        releaseWhenIdle();
        return;
    }
    if (!parsed.ok()) {
        fail(parsed.problem());
        return;
    }
    BatchResult result = parsed.value();
    result.processingSeconds = static_cast<double>(started_.msecsTo(client_.clock().now())) / 1000.0;
    client_.cleanUp(base_, transcriptionID_, *fileID_);
    end(std::move(result));
}

void SonioxRun::send(zenthaccess::HttpRequest request, const std::optional<QString>& file,
                     std::function<void(const QByteArray&)> next) {
    request.cancel = cancel_;
    client_.checked(request, file,
                    [self = shared_from_this(),
                     next = std::move(next)](zenthaccess::Outcome<QByteArray, BatchFailure> outcome) {
                        if (self->ended_) return; // a late answer after a cancel
                        if (!outcome.ok()) {
                            self->fail(outcome.problem());
                            return;
                        }
                        next(outcome.value());
                    });
}

void SonioxRun::fail(const BatchFailure& failure) {
    if (ended_) return;
    // A status request cut at the job's deadline: the job did not finish in time.
    const bool late = !pollingEnds_.isNull() && client_.clock().now() >= pollingEnds_ && !failure.isCancelled();
    if (fileID_) client_.cleanUp(base_, transcriptionID_, *fileID_);
    end(late ? BatchFailure(BatchError::timedOut(client_.provider())) : failure);
}

void SonioxRun::end(BatchOutcome outcome) {
    if (ended_) return;
    ended_ = true;
    cancel_->cancel(); // whatever is still in flight
    pause_.reset();
    multipart_.reset(); // removes the temporary file
    // Reported from the event loop, never inside start() or cancel().
    QMetaObject::invokeMethod(
        anchor_.get(),
        [self = shared_from_this(), outcome = std::move(outcome)] {
            self->reported_ = true;
            if (const BatchDone done = std::exchange(self->done_, nullptr)) done(outcome);
            self->releaseWhenIdle();
        },
        Qt::QueuedConnection);
}

void SonioxRun::releaseWhenIdle() {
    if (reported_ && !writing_) keepAlive_.reset();
}

} // namespace batchtranscription
