#pragma once

#include "LiveTranscription/LiveTranscriber.h"
#include "LocalTranscription/LocalSegmenter.h"
#include "LocalTranscription/LocalSpeechEngine.h"
#include "Support/Clock.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace localtranscription {

// The on-device live engine ("local") of one track: borrows a streaming recogniser from the shared
// engine, feeds it every queued block on its own worker thread and turns what it hears into
// volatile and final segments (cut by LocalSegmenter when segmenting, else one final at the end).
// Never fails outwardly: a failure is the status "Nemotron: <description>", after which audio is
// dropped; `finished` always ends the stream and the recogniser always goes back to the engine.
// Statuses sent: connected, failed, finished. Times count from the first block. The recogniser
// listens for `locale` ("de-DE", "en-US"; empty: the model detects the language).
class LocalLiveTranscriber : public livetranscription::LiveTranscriber {
    Q_OBJECT

public:
    LocalLiveTranscriber(audiocapture::TrackKind track, std::shared_ptr<LocalSpeechEngine> engine,
                         bool segmenting, QString locale = QStringLiteral("de-DE"),
                         support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~LocalLiveTranscriber() override;

    void start() override;
    void send(std::span<const std::int16_t> samples) override;
    // Drains what is queued (blocks still queued when `maxWait` passes are dropped), flushes the
    // pending text, returns the recogniser and reports `finished`.
    void finish(std::chrono::milliseconds maxWait) override;
    bool hasEnded() const override { return ended_; }

    static QString failurePrefix(); // "Nemotron: "

private:
    void run();
    void pump();
    void shutDown();
    void handle(const std::vector<std::int16_t>& block);
    void fail(const QString& description);
    void post(livetranscription::LiveTranscriptionEvent event);
    livetranscription::TranscriptSegment segment(const QString& text, qint64 startMs, qint64 endMs) const;
    void complete();

    const audiocapture::TrackKind track_;
    const std::shared_ptr<LocalSpeechEngine> engine_;
    const bool segmenting_;
    const QString locale_;
    support::Clock& clock_;

    std::mutex audioMutex_;
    std::condition_variable audioReady_;
    std::deque<std::vector<std::int16_t>> audio_;
    bool audioEnded_ = false;
    bool discardAudio_ = false;

    // Worker thread only.
    std::thread worker_;
    LocalSpeechEngine::Recognizer manager_;
    bool failed_ = false;
    QString lastPartial_;
    qint64 receivedSamples_ = 0;
    LocalSegmenter segmenter_;

    // The object's own thread.
    bool started_ = false;
    bool finishing_ = false;
    bool ended_ = false;
    std::unique_ptr<support::TimerHandle> deadline_;
};

} // namespace localtranscription
