/*
 * Carries one track's audio to a speech service and turns the answers into events on the track's
 * own timeline. Samples move from audio_ to pending_, then to unconfirmed_ once handed to the
 * socket, and leave when progress arrives or the buffer limit is hit; confirmed_ is the track
 * position of the oldest sample still held. connect() puts the unconfirmed samples back in front
 * of the pending ones and starts a new stream count, which anchors_ maps back to the track.
 * Callbacks carry the connectionID_ they were made under and do nothing to a later connection.
 * finish() leads through flushBeforeEnd() and endOfAudio() to complete(), which emits ended().
 */
#include "StreamingLiveTranscriber.h"

#include "LiveTranscription/BeastSocketFactory.h"
#include "LiveTranscription/SonioxWire.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QtEndian>
#include <algorithm>

namespace livetranscription {

namespace {

// Merges several lambdas into one visitor for std::visit. Each alternative of the variant needs a
// matching lambda, or the visit does not compile.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

// Audio is 16 kHz, so 1600 samples are 100 ms.
constexpr qint64 samplesPerMs = 16;
// Sent audio the service left unconfirmed after finishing, below which no final gap is reported.
constexpr qint64 negligibleUnconfirmed = 8000;

Q_LOGGING_CATEGORY(lcLive, "veskara.live")

} // namespace

// anchors_ starts with one entry so that front() and back() are valid before the first connect().
// The seconds are widened before multiplying; the default 120 s gives a limit of 1,920,000
// samples.
StreamingLiveTranscriber::StreamingLiveTranscriber(
    TrackKind track, std::shared_ptr<const StreamingWire> wire, QString apiKey,
    std::shared_ptr<const TranscriptionSocketFactory> factory, std::vector<std::chrono::milliseconds> backoff,
    int maxBufferedSeconds, std::chrono::milliseconds finishTimeout, support::Clock& clock, QObject* parent)
    : LiveTranscriber(parent), track_(track), wire_(std::move(wire)), apiKey_(std::move(apiKey)),
      factory_(std::move(factory)), backoff_(std::move(backoff)),
      maxBufferedSamples_(static_cast<qint64>(maxBufferedSeconds) * 16000), finishTimeout_(finishTimeout),
      clock_(clock), anchors_{{0, 0}} {}

StreamingLiveTranscriber::~StreamingLiveTranscriber() {
    if (socket_) socket_->close();
}

std::unique_ptr<StreamingLiveTranscriber>
StreamingLiveTranscriber::soniox(TrackKind track, const QString& apiKey, bool useEURegion,
                                 const QStringList& terms, const QStringList& languages) {
    auto wire = std::make_shared<SonioxWire>(useEURegion, track == TrackKind::system, terms, std::nullopt,
                                             languages, nullptr);
    return std::make_unique<StreamingLiveTranscriber>(track, std::move(wire), apiKey,
                                                      std::make_shared<BeastSocketFactory>());
}

std::unique_ptr<StreamingLiveTranscriber>
StreamingLiveTranscriber::sonioxZenth(TrackKind track, const QUrl& proxyURL, const QString& license,
                                      const QStringList& terms, const QStringList& languages,
                                      std::shared_ptr<zenthaccess::ZenthDevice> device) {
    // The relay authorization takes the place of a user key, so the key passed on below is empty.
    auto wire = std::make_shared<SonioxWire>(true, track == TrackKind::system, terms,
                                             SonioxProxy{proxyURL, QStringLiteral("Token ") + license},
                                             languages, std::move(device));
    return std::make_unique<StreamingLiveTranscriber>(track, std::move(wire), QString(),
                                                      std::make_shared<BeastSocketFactory>());
}

// started_ has to be set before pump(), which leaves the queue alone until then. That pump() moves
// audio queued earlier into pending_; with no socket yet its flush ends at once, and opened()
// starts the real one.
void StreamingLiveTranscriber::start() {
    if (started_ || finishing_) return;
    started_ = true;
    emitEvent(StatusChange{LiveConnectionStatus::preparing(
        QCoreApplication::translate("StreamingLiveTranscriber", "Verbinde mit %1 …")
            .arg(wire_->providerName()))});
    pump();
    connect();
}

// With 480-sample blocks the fourth brings the queue to 1920, past the 1600 threshold, and posts
// one pump(). pumpPosted_ keeps further blocks from posting more until that pump() has run. After
// finish() has set audioEnded_, blocks are dropped.
void StreamingLiveTranscriber::send(std::span<const std::int16_t> samples) {
    std::lock_guard lock(audioMutex_);
    if (audioEnded_ || samples.empty()) return;
    audio_.emplace_back(samples.begin(), samples.end());
    queuedSamples_ += static_cast<qint64>(samples.size());
    if (!pumpPosted_ && queuedSamples_ >= samplesPerChunk) {
        pumpPosted_ = true;
        QMetaObject::invokeMethod(
            this, [this] { pump(); }, Qt::QueuedConnection);
    }
}

void StreamingLiveTranscriber::pump() {
    std::deque<std::vector<std::int16_t>> blocks;
    {
        std::lock_guard lock(audioMutex_);
        // Cleared under the same lock as the swap, so a block that arrives just afterwards can
        // post the next pump().
        pumpPosted_ = false;
        if (!started_ || ended_) return; // start() takes what was queued before it
        blocks.swap(audio_);
        queuedSamples_ = 0;
    }
    if (blocks.empty()) return;
    for (const auto& block : blocks) {
        pending_.insert(pending_.end(), block.begin(), block.end());
        // Checked per block, so the held audio exceeds the limit by one block at most, even when a
        // long queue is taken at once.
        enforceBufferLimit();
    }
    flush();
}

// Gives up the oldest audio first: unconfirmed samples, then pending ones. With 1,000 unconfirmed,
// 1,920,600 pending and a limit of 1,920,000, the excess is 1,600: 1,000 come from unconfirmed_
// and 600 from pending_. Had confirmed_ been 0, the reported gap is 0-100 ms. Dropping unconfirmed
// samples needs no new anchor, because they were already counted in streamSent_.
void StreamingLiveTranscriber::enforceBufferLimit() {
    const qint64 excess = static_cast<qint64>(unconfirmed_.size() + pending_.size()) - maxBufferedSamples_;
    if (excess <= 0) return;
    const qint64 old = confirmed_;
    const qint64 fromUnconfirmed = std::min<qint64>(static_cast<qint64>(unconfirmed_.size()), excess);
    unconfirmed_.erase(unconfirmed_.begin(), unconfirmed_.begin() + fromUnconfirmed);
    const qint64 fromPending = excess - fromUnconfirmed;
    pending_.erase(pending_.begin(), pending_.begin() + fromPending);
    confirmed_ += excess;
    if (fromPending > 0) {
        // Audio that was never sent is gone: the connection's next sample lies further on in the
        // track than its stream count says. Before anything was sent the stream simply begins
        // there; afterwards the map gets a new stretch, so later segments keep their own times.
        const qint64 head = confirmed_ - static_cast<qint64>(unconfirmed_.size());
        if (streamSent_ == 0)
            anchors_ = {{0, std::max(anchors_.front().track, head)}};
        else if (anchors_.back().stream == streamSent_)
            anchors_.back().track = head;
        else
            anchors_.push_back({streamSent_, head});
    }
    if (old < confirmed_) emitEvent(TranscriptGap{old / samplesPerMs, confirmed_ / samplesPerMs});
}

// Only one send loop runs at a time. A call during a running loop just adds its waiter, and that
// loop also picks up samples appended to pending_ meanwhile.
void StreamingLiveTranscriber::flush(std::function<void()> then) {
    if (then) flushWaiters_.push_back(std::move(then));
    if (isFlushing_) return;
    isFlushing_ = true;
    flushStep();
}

// Sends one chunk and continues from its completion, so the next chunk is not handed over before
// the socket has answered for the last. A full chunk is 1600 samples or 3200 bytes, little-endian;
// the last one may be shorter.
void StreamingLiveTranscriber::flushStep() {
    if (pending_.empty() || !socket_ || stopped_) return endFlush();
    const quint64 id = connectionID_;
    const qint64 count = std::min<qint64>(static_cast<qint64>(pending_.size()), samplesPerChunk);
    QByteArray bytes(count * 2, Qt::Uninitialized);
    for (qint64 i = 0; i < count; ++i)
        qToLittleEndian<qint16>(pending_[i], bytes.data() + 2 * i);
    // Held as unconfirmed before it goes: a chunk that fails to send is sent again on the next
    // connection.
    unconfirmed_.insert(unconfirmed_.end(), pending_.begin(), pending_.begin() + count);
    pending_.erase(pending_.begin(), pending_.begin() + count);
    streamSent_ += count;
    socket_->send(SocketMessage::fromData(bytes), [this, id](std::optional<SocketError> error) {
        if (error) {
            connectionDropped(id, error->description);
            return endFlush();
        }
        // The connection was replaced while this chunk was on its way. The chunk stays held for
        // the next connection, so this loop must not go on under the old id.
        if (connectionID_ != id) return endFlush();
        if (!connectionAnnounced_) {
            connectionAnnounced_ = true;
            emitEvent(StatusChange{LiveConnectionStatus::connected()});
        }
        flushStep();
    });
}

// The flag is cleared and the list emptied before the waiters run, because a waiter such as
// flushBeforeEnd() may call flush() again and must be able to start a new loop.
void StreamingLiveTranscriber::endFlush() {
    isFlushing_ = false;
    auto waiters = std::exchange(flushWaiters_, {});
    for (auto& waiter : waiters)
        waiter();
}

// Raising connectionID_ first makes callbacks of the former connection stale. The unconfirmed
// samples precede the pending ones on the track, so they go to the front, and stream sample 0 then
// lies at confirmed_. With confirmed_ at 16000, a segment at 500 ms of the new stream is at 1500
// ms of the track.
void StreamingLiveTranscriber::connect() {
    if (stopped_) return;
    const quint64 id = ++connectionID_;
    connectionAnnounced_ = false;
    // The new stream begins with the first sample not yet done with.
    pending_.insert(pending_.begin(), unconfirmed_.begin(), unconfirmed_.end());
    unconfirmed_.clear();
    anchors_ = {{0, confirmed_}};
    streamSent_ = 0;
    socket_.reset();
    wire_->preparedRequest(apiKey_, this, [this, id](PreparedRequest prepared) {
        if (connectionID_ != id || stopped_) return;
        if (!prepared.request) return openingFailed(id, prepared.problem, prepared.permanent);
        auto socket = factory_->connect(*prepared.request, this);
        parser_ = wire_->makeParser();
        sendOpening(socket, id, std::make_shared<std::vector<SocketMessage>>(wire_->openingMessages()), 0);
    });
}

// Sends the opening messages one after another, each from the completion of the one before. The
// socket is not yet in socket_, so flushStep() cannot send audio ahead of them.
void StreamingLiveTranscriber::sendOpening(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id,
                                           std::shared_ptr<std::vector<SocketMessage>> messages,
                                           std::size_t next) {
    if (next == messages->size()) return opened(socket, id);
    if (connectionID_ != id || stopped_) return socket->close();
    socket->send(messages->at(next), [this, socket, id, messages, next](std::optional<SocketError> error) {
        if (error) {
            socket->close();
            if (connectionID_ != id || stopped_) return;
            return openingFailed(id, error->description, error->kind == SocketError::Kind::refused);
        }
        sendOpening(socket, id, messages, next + 1);
    });
}

// Storing the socket is what lets audio flow. The connected status is not emitted here; it waits
// for the first chunk sent or the first text message received.
void StreamingLiveTranscriber::opened(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id) {
    if (connectionID_ != id || stopped_) return socket->close();
    socket_ = socket;
    receiveNext(socket, id);
    scheduleKeepAlive(socket, id);
    flush();
}

// Handles failures before socket_ is set, which connectionDropped() would ignore. connectionID_ is
// left as it is, so the id given to scheduleReconnect() still matches when the timer fires.
void StreamingLiveTranscriber::openingFailed(quint64 id, const QString& reason, bool final) {
    if (connectionID_ != id || stopped_) return;
    // Only a refusal (or a request that can never be made) on the very first attempt gives up for
    // good; a network failure then is retried like any later drop.
    const bool firstAttempt =
        confirmed_ == 0 && unconfirmed_.empty() && attempt_ == 0 && !connectionAnnounced_;
    if (firstAttempt && final) return fail(wire_->providerName() + QStringLiteral(": ") + reason);
    ++attempt_;
    emitEvent(StatusChange{LiveConnectionStatus::reconnecting(attempt_, reason)});
    scheduleReconnect(id);
}

// Both callers raise attempt_ first, since 0 would index before the list. With the default pauses,
// attempt 1 waits 1 s, attempt 3 waits 4 s, and attempt 5 and later wait 15 s. An empty list means
// no pause.
void StreamingLiveTranscriber::scheduleReconnect(quint64 id) {
    std::chrono::milliseconds pause{0};
    if (!backoff_.empty())
        pause = backoff_[static_cast<std::size_t>(
            std::min<qint64>(static_cast<qint64>(backoff_.size()), attempt_) - 1)];
    reconnect_ = clock_.schedule(pause, this, [this, id] {
        if (connectionID_ == id && !socket_ && !stopped_ && !finishing_) connect();
    });
}

// Asks for one message at a time and asks again only after handling it. The second id check ends
// the chain when handling closed the connection, as fail() does. Binary messages are skipped.
void StreamingLiveTranscriber::receiveNext(const std::shared_ptr<TranscriptionSocket>& socket, quint64 id) {
    socket->receive([this, socket, id](SocketReceived received) {
        if (connectionID_ != id) return;
        if (const auto* error = std::get_if<SocketError>(&received))
            return connectionDropped(id, error->description);
        const auto& message = std::get<SocketMessage>(received);
        if (message.kind == SocketMessage::Kind::text) handle(message.text, id);
        if (connectionID_ == id) receiveNext(socket, id);
    });
}

void StreamingLiveTranscriber::handle(const QString& text, quint64 id) {
    if (id != connectionID_ || !parser_) return;
    // Any text message shows the connection works, so the pauses start again from the shortest.
    attempt_ = 0;
    if (!connectionAnnounced_) {
        connectionAnnounced_ = true;
        emitEvent(StatusChange{LiveConnectionStatus::connected()});
    }
    const std::vector<WireEvent> events = parser_->parse(text);
    for (const WireEvent& event : events) {
        // A directly connected slot may call finish() from within an event; after a failure that
        // completes at once, and the remaining events are dropped.
        if (ended_) return;
        std::visit(Overloaded{
                       [&](const WireFinal& final) {
                           if (heard(final.segment)) emitEvent(FinalSegment{translate(final.segment)});
                       },
                       [&](const WireVolatile& preview) {
                           if (preview.segment && !heard(*preview.segment)) return;
                           emitEvent(VolatileSegment{
                               preview.segment ? std::optional(translate(*preview.segment)) : std::nullopt});
                       },
                       [&](const WireProgress& progress) {
                           // The clamp covers both ends: progress on audio already given up gives
                           // 0, and progress beyond what was sent frees only what is unconfirmed.
                           // With confirmed_ 16000, 8000 unconfirmed and an anchor of 0 to 0,
                           // endMs 1200 is sample 19200 and frees 3200.
                           const qint64 n =
                               std::clamp<qint64>(trackPosition(progress.endMs * samplesPerMs) - confirmed_,
                                                  0, static_cast<qint64>(unconfirmed_.size()));
                           if (n > 0) {
                               unconfirmed_.erase(unconfirmed_.begin(), unconfirmed_.begin() + n);
                               confirmed_ += n;
                           }
                       },
                       [&](const WireError& error) {
                           if (error.retryable) {
                               // Queued so that the other events of this message are handled while
                               // the connection still stands. The captured id makes the call
                               // harmless if the connection has changed by then.
                               QMetaObject::invokeMethod(
                                   this,
                                   [this, id, message = error.message] { connectionDropped(id, message); },
                                   Qt::QueuedConnection);
                           } else {
                               advisesLocal_ = error.advisesLocal;
                               fail(wire_->providerName() + QStringLiteral(": ") + error.message);
                           }
                       },
                       [&](const WireFinished&) {
                           serverFinished_ = true;
                           resumeFinishWaiter();
                       },
                   },
                   event);
    }
}

// Arms one timer per message and rearms itself, so the first goes out one interval after opening.
// Send errors are ignored here; a lost connection is acted on through the receive and audio paths.
// Once finishing, none are sent.
void StreamingLiveTranscriber::scheduleKeepAlive(const std::shared_ptr<TranscriptionSocket>& socket,
                                                 quint64 id) {
    if (connectionID_ != id || stopped_) return;
    keepAlive_ = clock_.schedule(wire_->keepAliveInterval(), this, [this, socket, id] {
        if (connectionID_ != id || finishing_) return;
        socket->send(wire_->keepAliveMessage(), [](std::optional<SocketError>) {});
        scheduleKeepAlive(socket, id);
    });
}

// A lost connection may be reported by both a send and a receive. The first report closes the
// socket and changes the id, so the second is ignored and attempt_ rises once. For the same reason
// the reconnect takes the new connectionID_, not id. While finishing there is no reconnect; the
// audio still held ends up in the final gap.
void StreamingLiveTranscriber::connectionDropped(quint64 id, const QString& reason) {
    if (id != connectionID_ || !socket_ || stopped_) return;
    closeSocket();
    emitEvent(VolatileSegment{std::nullopt});
    if (finishing_) return resumeFinishWaiter();
    ++attempt_;
    emitEvent(StatusChange{LiveConnectionStatus::reconnecting(attempt_, reason)});
    scheduleReconnect(connectionID_);
}

// stopped_ is set first so that nothing triggered by the events below reconnects or sends. This
// does not end the transcriber: ended() comes from complete(), which is reached only after
// finish().
void StreamingLiveTranscriber::fail(const QString& text) {
    stopped_ = true;
    closeSocket();
    emitEvent(VolatileSegment{std::nullopt});
    emitEvent(StatusChange{LiveConnectionStatus::failed(text)});
    resumeFinishWaiter();
}

void StreamingLiveTranscriber::closeSocket() {
    if (socket_) {
        socket_->close();
        socket_.reset();
    }
    if (parser_) {
        // Drained before connect() resets streamSent_ and anchors_, because heard() and
        // translate() need the values of the connection the text belongs to.
        const std::vector<WireEvent> drained = parser_->drain();
        parser_.reset();
        for (const WireEvent& event : drained) {
            if (const auto* final = std::get_if<WireFinal>(&event); final && heard(final->segment))
                emitEvent(FinalSegment{translate(final->segment)});
        }
    }
    ++connectionID_;
    keepAlive_.reset();
}

// The deadline is armed before anything is sent, so slow sending counts against the wait too; a
// maxWait of 5 s beats the default 15 s. pump() then takes the remainder too short to have posted
// one. Without a socket, for example during a reconnect pause, this completes at once.
void StreamingLiveTranscriber::finish(std::chrono::milliseconds maxWait) {
    if (finishing_ || ended_) return;
    finishing_ = true;
    {
        std::lock_guard lock(audioMutex_);
        audioEnded_ = true;
    }
    deadline_ = clock_.schedule(std::min(finishTimeout_, maxWait), this, [this] {
        deadlinePassed_ = true;
        complete();
    });
    if (started_) pump();
    flushBeforeEnd();
}

// Everything held goes out before the end-of-audio message, also what another send loop still
// had to send when finish() began.
void StreamingLiveTranscriber::flushBeforeEnd() {
    if (ended_) return;
    if (!pending_.empty() && socket_ && !stopped_) return flush([this] { flushBeforeEnd(); });
    endOfAudio();
}

// Completing without a socket is right here because no new connection is made while finishing.
void StreamingLiveTranscriber::endOfAudio() {
    if (ended_) return;
    if (!socket_ || stopped_) return complete();
    socket_->send(wire_->endOfAudioMessage(), [this](std::optional<SocketError>) { waitForServerFinish(); });
}

// The service may report its end before this runs, so serverFinished_ is checked before waiting;
// otherwise only the deadline would end the wait.
void StreamingLiveTranscriber::waitForServerFinish() {
    if (ended_) return;
    if (!socket_ || stopped_ || serverFinished_) return complete();
    finishWaiter_ = [this] { complete(); };
}

void StreamingLiveTranscriber::resumeFinishWaiter() {
    if (!finishWaiter_) return;
    // Goes on from the event loop, after the message that woke it has been handled.
    QMetaObject::invokeMethod(this, std::exchange(finishWaiter_, nullptr), Qt::QueuedConnection);
}

// Reached from the deadline, the waiter or directly, so ended_ lets only the first call through.
// Pending audio is always reported as lost. If the service finished and only unconfirmed audio
// remains, 4800 samples (300 ms) are passed over, while 8000 (500 ms) are reported. closeSocket()
// may still emit last final segments, so the finished status and ended() come after it; after a
// failure the failed status stands.
void StreamingLiveTranscriber::complete() {
    if (ended_) return;
    ended_ = true;
    deadline_.reset();
    reconnect_.reset();
    finishWaiter_ = nullptr;
    const qint64 lost = static_cast<qint64>(pending_.size() + unconfirmed_.size());
    if (lost > 0 && (!pending_.empty() || !serverFinished_ || lost >= negligibleUnconfirmed))
        emitEvent(TranscriptGap{confirmed_ / samplesPerMs, (confirmed_ + lost) / samplesPerMs});
    closeSocket();
    if (!stopped_) emitEvent(StatusChange{LiveConnectionStatus::finished()});
    emit ended();
}

// Searches from the newest anchor back for the stretch containing the sample. With anchors 0 to 0
// and 32000 to 48000, stream sample 40000 is track sample 56000, while 16000 stays 16000.
qint64 StreamingLiveTranscriber::trackPosition(qint64 streamSample) const {
    for (auto it = anchors_.rbegin(); it != anchors_.rend(); ++it) {
        if (it->stream <= streamSample) return it->track + (streamSample - it->stream);
    }
    return anchors_.front().track + streamSample;
}

// With 32000 samples sent, which is 2000 ms, an end at 7000 ms is taken and one at 7001 ms is not.
bool StreamingLiveTranscriber::heard(const WireSegment& segment) const {
    const qint64 sentMs = streamSent_ / samplesPerMs;
    if (segment.startMs >= 0 && segment.startMs <= segment.endMs &&
        segment.endMs <= sentMs + aheadToleranceMs)
        return true;
    qCWarning(lcLive, "%s: a segment at %lld-%lld ms of a connection that was sent %lld ms is not taken",
              qPrintable(wire_->providerName()), static_cast<long long>(segment.startMs),
              static_cast<long long>(segment.endMs), static_cast<long long>(sentMs));
    return false;
}

// Start and end are mapped separately, so each uses the anchor of its own stretch. Each call makes
// a new id, so a preview and its later final do not share one.
TranscriptSegment StreamingLiveTranscriber::translate(const WireSegment& segment) const {
    return {QUuid::createUuid(),
            track_,
            trackPosition(segment.startMs * samplesPerMs) / samplesPerMs,
            trackPosition(segment.endMs * samplesPerMs) / samplesPerMs,
            segment.text,
            segment.speaker,
            segment.language};
}

} // namespace livetranscription
