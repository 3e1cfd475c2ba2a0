#include "LocalTranscription/LocalLiveTranscriber.h"

#include <QCoreApplication>
#include <QUuid>

namespace localtranscription {

using namespace livetranscription;

LocalLiveTranscriber::LocalLiveTranscriber(audiocapture::TrackKind track,
                                           std::shared_ptr<LocalSpeechEngine> engine, bool segmenting,
                                           QString locale, support::Clock& clock, QObject* parent)
    : LiveTranscriber(parent), track_(track), engine_(std::move(engine)), segmenting_(segmenting),
      locale_(std::move(locale)), clock_(clock) {}

LocalLiveTranscriber::~LocalLiveTranscriber() {
    {
        std::lock_guard lock(audioMutex_);
        audioEnded_ = true;
        discardAudio_ = true;
    }
    audioReady_.notify_all();
    if (worker_.joinable()) worker_.join();
}

QString LocalLiveTranscriber::failurePrefix() {
    return QStringLiteral("Nemotron: ");
}

void LocalLiveTranscriber::start() {
    if (started_ || finishing_) return;
    started_ = true;
    worker_ = std::thread([this] { run(); });
}

void LocalLiveTranscriber::send(std::span<const std::int16_t> samples) {
    {
        std::lock_guard lock(audioMutex_);
        if (audioEnded_) return;
        audio_.emplace_back(samples.begin(), samples.end());
    }
    audioReady_.notify_one();
}

void LocalLiveTranscriber::finish(std::chrono::milliseconds maxWait) {
    if (finishing_ || ended_) return;
    finishing_ = true;
    {
        std::lock_guard lock(audioMutex_);
        audioEnded_ = true;
    }
    audioReady_.notify_all();
    if (!started_) {
        QMetaObject::invokeMethod(
            this, [this] { complete(); }, Qt::QueuedConnection);
        return;
    }
    deadline_ = clock_.schedule(maxWait, this, [this] {
        {
            std::lock_guard lock(audioMutex_);
            discardAudio_ = true;
        }
        audioReady_.notify_all();
    });
}

void LocalLiveTranscriber::run() {
    try {
        manager_ = engine_->checkoutLive().result();
        manager_->setLanguage(locale_);
        post(StatusChange{LiveConnectionStatus::connected()});
    } catch (const support::Error& error) {
        fail(error.description());
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
    }
    pump();
    shutDown();
    QMetaObject::invokeMethod(
        this, [this] { complete(); }, Qt::QueuedConnection);
}

void LocalLiveTranscriber::pump() {
    for (;;) {
        std::vector<std::int16_t> block;
        {
            std::unique_lock lock(audioMutex_);
            audioReady_.wait(lock, [this] { return !audio_.empty() || audioEnded_; });
            if (discardAudio_) {
                audio_.clear();
                return;
            }
            if (audio_.empty()) return;
            block = std::move(audio_.front());
            audio_.pop_front();
        }
        handle(block);
    }
}

void LocalLiveTranscriber::handle(const std::vector<std::int16_t>& block) {
    receivedSamples_ += static_cast<qint64>(block.size());
    if (failed_ || !manager_ || block.empty()) return;
    std::vector<float> buffer(block.size());
    for (std::size_t i = 0; i < block.size(); ++i)
        buffer[i] = static_cast<float>(block[i]) * (1.0f / 32768.0f);
    try {
        manager_->append(buffer);
        manager_->process();
    } catch (const support::Error& error) {
        fail(error.description());
        return;
    } catch (const std::exception& error) {
        fail(QString::fromLocal8Bit(error.what()));
        return;
    }
    if (segmenting_) {
        segmenter_.add(manager_->takeTokens());
        for (const LocalSegmenter::Section& s :
             segmenter_.closed(static_cast<double>(receivedSamples_) / 16000.0))
            post(FinalSegment{segment(s.text, s.startMs, s.endMs)});
        const std::optional<LocalSegmenter::Section> open = LocalSegmenter::section(segmenter_.pending);
        const QString text = open ? open->text : QString();
        if (text != lastPartial_) {
            lastPartial_ = text;
            post(VolatileSegment{open ? std::optional(segment(open->text, open->startMs, open->endMs))
                                      : std::nullopt});
        }
    } else {
        const QString text = manager_->transcript().trimmed();
        if (text != lastPartial_) {
            lastPartial_ = text;
            post(VolatileSegment{text.isEmpty() ? std::nullopt
                                                : std::optional(segment(text, 0, receivedSamples_ / 16))});
        }
    }
}

void LocalLiveTranscriber::shutDown() {
    if (!manager_) return;
    if (!failed_) {
        try {
            const QString text = manager_->finishStream().trimmed();
            post(VolatileSegment{std::nullopt});
            if (segmenting_) {
                segmenter_.add(manager_->takeTokens());
                if (const std::optional<LocalSegmenter::Section> last = segmenter_.flush())
                    post(FinalSegment{segment(last->text, last->startMs, last->endMs)});
            } else if (!text.isEmpty()) {
                post(FinalSegment{segment(text, 0, receivedSamples_ / 16)});
            }
        } catch (const support::Error& error) {
            fail(error.description());
        } catch (const std::exception& error) {
            fail(QString::fromLocal8Bit(error.what()));
        }
    }
    engine_->checkinLive(std::move(manager_));
    manager_.reset();
}

void LocalLiveTranscriber::fail(const QString& description) {
    failed_ = true;
    post(StatusChange{LiveConnectionStatus::failed(failurePrefix() + description)});
}

TranscriptSegment LocalLiveTranscriber::segment(const QString& text, qint64 startMs, qint64 endMs) const {
    return TranscriptSegment{QUuid::createUuid(), track_, startMs, endMs, text, std::nullopt, std::nullopt};
}

void LocalLiveTranscriber::post(LiveTranscriptionEvent event) {
    QMetaObject::invokeMethod(
        this,
        [this, event = std::move(event)] {
            if (!ended_) emit this->event(event);
        },
        Qt::QueuedConnection);
}

void LocalLiveTranscriber::complete() {
    if (ended_) return;
    deadline_.reset();
    emit event(StatusChange{LiveConnectionStatus::finished()});
    ended_ = true;
    emit ended();
}

} // namespace localtranscription
