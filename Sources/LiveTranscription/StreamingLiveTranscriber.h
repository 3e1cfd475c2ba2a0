#pragma once

#include "LiveTranscription/LiveTranscriber.h"
#include "LiveTranscription/StreamingWire.h"
#include "LiveTranscription/TranscriptionSocket.h"
#include "Support/Clock.h"

#include <QStringList>
#include <QUrl>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace zenthaccess {
class ZenthDevice;
}

namespace livetranscription {

// The live engine of a streaming cloud speech service. It sends the track's samples as binary
// frames of at most 100 ms, holds every sent sample until the service confirms it (so a new
// connection after a drop starts with the first unconfirmed sample and no audio is lost while it
// fits the buffer), reports audio it had to give up as gaps, keeps the connection alive, reconnects
// after a drop with growing pauses, and at the end sends everything held, then the end-of-audio
// message, and waits a bounded time for the service to finish.
//
// Lives on one thread with an event loop; every socket answer, timer and signal runs there. Only
// send() may be called from another thread: it queues the block under a lock and returns. Every
// pause is measured on the clock.
class StreamingLiveTranscriber : public LiveTranscriber {
    Q_OBJECT

public:
    static inline const std::vector<std::chrono::milliseconds> defaultBackoff{
        std::chrono::seconds(1), std::chrono::seconds(2), std::chrono::seconds(4), std::chrono::seconds(8),
        std::chrono::seconds(15)};
    static constexpr int defaultBufferSeconds = 120;
    static constexpr std::chrono::milliseconds defaultFinishTimeout{15'000};
    static constexpr qint64 samplesPerChunk = 1600; // 100 ms
    // How far past the audio sent on a connection a segment's end may lie and still be taken as
    // sent: the service counts its own time, and stand-ins answer ahead of what they received.
    static constexpr qint64 aheadToleranceMs = 5000;

    StreamingLiveTranscriber(TrackKind track, std::shared_ptr<const StreamingWire> wire, QString apiKey,
                             std::shared_ptr<const TranscriptionSocketFactory> factory,
                             std::vector<std::chrono::milliseconds> backoff = defaultBackoff,
                             int maxBufferedSeconds = defaultBufferSeconds,
                             std::chrono::milliseconds finishTimeout = defaultFinishTimeout,
                             support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~StreamingLiveTranscriber() override;

    // Soniox with the user's own key; speaker labels for the meeting audio only.
    static std::unique_ptr<StreamingLiveTranscriber> soniox(TrackKind track, const QString& apiKey,
                                                            bool useEURegion, const QStringList& terms,
                                                            const QStringList& languages);
    // Soniox through the maker's relay at `proxyURL` with the session credential `license`, each
    // connection signed by `device`.
    static std::unique_ptr<StreamingLiveTranscriber>
    sonioxZenth(TrackKind track, const QUrl& proxyURL, const QString& license, const QStringList& terms,
                const QStringList& languages, std::shared_ptr<zenthaccess::ZenthDevice> device);

    void start() override;
    void send(std::span<const std::int16_t> samples) override;
    // Waits for the service at most the smaller of `maxWait` and the finish time-out, counted from
    // this call; what is then still held becomes the final gap.
    void finish(std::chrono::milliseconds maxWait) override;
    bool hasEnded() const override { return ended_; }

    // For tests and diagnostics: sample positions of the audio done with, held unsent and unconfirmed.
    qint64 confirmedSamples() const { return confirmed_; }
    qint64 pendingSamples() const { return static_cast<qint64>(pending_.size()); }
    qint64 unconfirmedSamples() const { return static_cast<qint64>(unconfirmed_.size()); }
    // The position of the current connection's first sample.
    qint64 connectionStart() const { return anchors_.empty() ? 0 : anchors_.front().track; }
    // Whether the transcriber gave up because the relay refused and pointed to the on-device
    // engine ("fallback": "local", or its speech service unavailable).
    bool advisesLocal() const { return advisesLocal_; }

private:
    // Where a stretch of the current connection's stream lies on the track: from stream sample
    // `stream` on, stream samples count on from track sample `track`.
    struct Anchor {
        qint64 stream;
        qint64 track;
    };

    void pump();
    void enforceBufferLimit();
    void flush(std::function<void()> then = {});
    void flushStep();
    void endFlush();
    void connect();
    void sendOpening(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id,
                     std::shared_ptr<std::vector<SocketMessage>> messages, std::size_t next);
    void opened(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id);
    void openingFailed(quint64 id, const QString& reason, bool refused);
    void scheduleReconnect(quint64 id);
    void receiveNext(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id);
    void handle(const QString& text, quint64 id);
    void scheduleKeepAlive(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id);
    void connectionDropped(quint64 id, const QString& reason);
    void fail(const QString& text);
    void closeSocket();
    void flushBeforeEnd();
    void endOfAudio();
    void waitForServerFinish();
    void resumeFinishWaiter();
    void complete();

    qint64 trackPosition(qint64 streamSample) const;
    // Whether the segment's times can be of this connection: not negative, the end not before the
    // start, and not past the audio sent on it by more than `aheadToleranceMs`. A segment that
    // cannot is not taken (and logged), so no impossible span reaches the transcript.
    bool heard(const WireSegment& segment) const;
    TranscriptSegment translate(const WireSegment& segment) const;
    void emitEvent(const LiveTranscriptionEvent& event) { emit this->event(event); }

    const TrackKind track_;
    const std::shared_ptr<const StreamingWire> wire_;
    const QString apiKey_;
    const std::shared_ptr<const TranscriptionSocketFactory> factory_;
    const std::vector<std::chrono::milliseconds> backoff_;
    const qint64 maxBufferedSamples_;
    const std::chrono::milliseconds finishTimeout_;
    support::Clock& clock_;

    // The audio queue between send() and the pump; the pump is asked for once a chunk is queued,
    // so short capture reads do not each wake the transcriber's thread (finish() takes the rest).
    std::mutex audioMutex_;
    std::deque<std::vector<std::int16_t>> audio_;
    qint64 queuedSamples_ = 0;
    bool audioEnded_ = false;
    bool pumpPosted_ = false;

    bool started_ = false;
    bool serverFinished_ = false;
    std::shared_ptr<TranscriptionSocket> socket_;
    std::unique_ptr<WireParser> parser_;
    quint64 connectionID_ = 0;
    bool connectionAnnounced_ = false;
    int attempt_ = 0;
    std::vector<Anchor> anchors_; // the current connection's map; the first anchor is its start
    qint64 streamSent_ = 0;       // samples handed to the current connection
    qint64 confirmed_ = 0;
    std::deque<std::int16_t> unconfirmed_;
    std::deque<std::int16_t> pending_;
    bool isFlushing_ = false;
    std::vector<std::function<void()>> flushWaiters_;
    bool finishing_ = false;
    bool stopped_ = false;
    bool ended_ = false;
    bool deadlinePassed_ = false;
    bool advisesLocal_ = false;
    std::function<void()> finishWaiter_;
    std::unique_ptr<support::TimerHandle> keepAlive_;
    std::unique_ptr<support::TimerHandle> reconnect_;
    std::unique_ptr<support::TimerHandle> deadline_;
};

} // namespace livetranscription
