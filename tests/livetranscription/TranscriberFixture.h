#pragma once

#include "LiveTranscription/SonioxWire.h"
#include "LiveTranscription/StreamingLiveTranscriber.h"
#include "TestSupport.h"
#include "WireServer.h"

#include <QCoreApplication>
#include <deque>
#include <gtest/gtest.h>

namespace livetest {

using namespace livetranscription;

// Runs what the event loop has queued, without waiting for anything new.
inline void settle() {
    for (int i = 0; i < 5000; ++i)
        QCoreApplication::sendPostedEvents();
}

inline void later(QObject* context, std::function<void()> work) {
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

// An in-process connection the test plays the service on: it records what was sent, can hold
// send answers back, and hands over messages or a drop on cue.
class FakeSocket : public TranscriptionSocket {
public:
    explicit FakeSocket(QObject* context) : context_(context) {}

    void send(const SocketMessage& message, std::function<void(std::optional<SocketError>)> done) override {
        if (closed) return later(context_, [done] { done(SocketError::cancelled("cancelled")); });
        if (failure) return later(context_, [done, f = *failure] { done(f); });
        sent.push_back(message);
        if (holdSends)
            held.push_back([done] { done(std::nullopt); });
        else
            later(context_, [done] { done(std::nullopt); });
    }
    void receive(std::function<void(SocketReceived)> done) override {
        if (closed) return later(context_, [done] { done(SocketError::cancelled("cancelled")); });
        if (failure) return later(context_, [done, f = *failure] { done(f); });
        waiting = std::move(done);
    }
    void close() override {
        closed = true;
        if (waiting)
            later(context_,
                  [done = std::exchange(waiting, {})] { done(SocketError::cancelled("cancelled")); });
    }

    void deliver(const QString& text) {
        ASSERT_TRUE(waiting) << "nobody receives";
        std::exchange(waiting, {})(SocketMessage::fromText(text));
        settle();
    }
    void drop() {
        ASSERT_TRUE(waiting);
        std::exchange(waiting, {})(SocketError::failed("Verbindung verloren"));
        settle();
    }
    void releaseHeld() {
        holdSends = false;
        while (!held.empty()) {
            auto next = std::move(held.front());
            held.pop_front();
            next();
            settle();
        }
    }
    // The samples of every binary frame, in order.
    std::vector<std::int16_t> audio() const {
        std::vector<std::int16_t> samples;
        for (const auto& m : sent) {
            if (m.kind != SocketMessage::Kind::data) continue;
            const auto* p = reinterpret_cast<const std::int16_t*>(m.data.constData());
            samples.insert(samples.end(), p, p + m.data.size() / 2);
        }
        return samples;
    }

    std::vector<SocketMessage> sent;
    bool holdSends = false;
    std::deque<std::function<void()>> held;
    std::optional<SocketError> failure;
    std::function<void(SocketReceived)> waiting;
    bool closed = false;

private:
    QObject* context_;
};

class FakeFactory : public TranscriptionSocketFactory {
public:
    std::shared_ptr<TranscriptionSocket> connect(const zenthaccess::HttpRequest& request,
                                                 QObject* context) const override {
        auto socket = std::make_shared<FakeSocket>(context);
        if (!failures.empty()) {
            socket->failure = failures.front();
            failures.pop_front();
        }
        sockets.push_back(socket);
        requests.push_back(request);
        return socket;
    }
    FakeSocket& last() const { return *sockets.back(); }

    mutable std::vector<std::shared_ptr<FakeSocket>> sockets;
    mutable std::vector<zenthaccess::HttpRequest> requests;
    mutable std::deque<SocketError> failures;
};

// Collects a transcriber's events.
struct Recorder {
    explicit Recorder(LiveTranscriber& transcriber) {
        QObject::connect(&transcriber, &LiveTranscriber::event, &transcriber,
                         [this](const LiveTranscriptionEvent& e) { events.push_back(e); });
        QObject::connect(&transcriber, &LiveTranscriber::ended, &transcriber, [this] { ended = true; });
    }
    std::vector<LiveTranscriptionEvent> of(auto pick) const {
        std::vector<LiveTranscriptionEvent> result;
        for (const auto& e : events) {
            if (pick(e)) result.push_back(e);
        }
        return result;
    }
    std::vector<LiveConnectionStatus> statuses() const {
        std::vector<LiveConnectionStatus> result;
        for (const auto& e : events) {
            if (const auto* s = std::get_if<StatusChange>(&e)) result.push_back(s->status);
        }
        return result;
    }
    std::vector<TranscriptGap> gaps() const {
        std::vector<TranscriptGap> result;
        for (const auto& e : events) {
            if (const auto* g = std::get_if<TranscriptGap>(&e)) result.push_back(*g);
        }
        return result;
    }
    std::vector<TranscriptSegment> finals() const {
        std::vector<TranscriptSegment> result;
        for (const auto& e : events) {
            if (const auto* f = std::get_if<FinalSegment>(&e)) result.push_back(f->segment);
        }
        return result;
    }
    std::vector<LiveTranscriptionEvent> events;
    bool ended = false;
};

inline void sendCounting(LiveTranscriber& t, std::int64_t first, std::int64_t count) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i)
        samples[static_cast<std::size_t>(i)] =
            static_cast<std::int16_t>(static_cast<std::uint16_t>((first + i) & 0xFFFF));
    t.send(samples);
}

inline QString progress(qint64 ms) {
    return QStringLiteral(R"({"tokens":[],"final_audio_proc_ms":%1})").arg(ms);
}

inline QString finalTokens(qint64 start, qint64 end, const QString& text) {
    return QStringLiteral(
               R"({"tokens":[{"text":"%1","is_final":true,"start_ms":%2,"end_ms":%3},{"text":"<end>","is_final":true}]})")
        .arg(text)
        .arg(start)
        .arg(end);
}

} // namespace livetest
