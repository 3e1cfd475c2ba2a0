#pragma once

#include "ZenthAccess/HttpTransport.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QObject;

namespace livetranscription {

// One WebSocket frame. A text frame and a binary frame are different messages even when both are
// empty.
struct SocketMessage {
    enum class Kind { text, data };
    Kind kind = Kind::text;
    QString text;    // text frames
    QByteArray data; // binary frames

    static SocketMessage fromText(const QString& text) { return {Kind::text, text, {}}; }
    static SocketMessage fromData(const QByteArray& data) { return {Kind::data, {}, data}; }
    bool operator==(const SocketMessage&) const = default;
};

// One stretch of recognised text as the service reports it, in milliseconds from the first sample
// sent on the current connection.
struct WireSegment {
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    std::optional<QString> speaker;
    std::optional<QString> language;
    bool operator==(const WireSegment&) const = default;
};

// What one service message means to the transcriber.
struct WireFinal {
    WireSegment segment;
    bool operator==(const WireFinal&) const = default;
};
struct WireVolatile { // absent clears the preview
    std::optional<WireSegment> segment;
    bool operator==(const WireVolatile&) const = default;
};
struct WireProgress { // all audio up to endMs of the current connection is done with
    qint64 endMs = 0;
    bool operator==(const WireProgress&) const = default;
};
struct WireError { // retryable: drop the connection and make a new one; otherwise give up
    QString message;
    bool retryable = false;
    bool advisesLocal = false; // the relay refused and points to the on-device engine
    bool operator==(const WireError&) const = default;
};
struct WireFinished { // the service has processed the end of the audio
    bool operator==(const WireFinished&) const = default;
};
using WireEvent = std::variant<WireFinal, WireVolatile, WireProgress, WireError, WireFinished>;

// Turns one connection's text messages into wire events; one per connection, never shared.
class WireParser {
public:
    virtual ~WireParser() = default;
    // The events of one received text message, in order; an unreadable message gives none.
    virtual std::vector<WireEvent> parse(const QString& text) = 0;
    // Closes what the parser still holds unfinished and returns its events (empty when nothing).
    virtual std::vector<WireEvent> drain() = 0;
};

// The request of a connection, ready to go out, or why it cannot be made. A request that had to
// be signed and could not be is never sent unsigned.
struct PreparedRequest {
    std::optional<zenthaccess::HttpRequest> request;
    QString problem;        // German, user-facing; set when there is no request
    bool permanent = false; // the problem will not go away by trying again
};

// Everything particular to one speech service: how a connection is requested and opened, its
// keep-alive and end-of-audio messages, and its parser. A value; any thread may read it, but
// preparedRequest() runs on the caller's thread and answers from that thread's event loop.
class StreamingWire {
public:
    virtual ~StreamingWire() = default;

    virtual QString providerName() const = 0;
    virtual SocketMessage keepAliveMessage() const = 0;
    virtual std::chrono::milliseconds keepAliveInterval() const = 0;
    virtual SocketMessage endOfAudioMessage() const = 0;
    // The WebSocket request of a new connection.
    virtual zenthaccess::HttpRequest request(const QString& apiKey) const = 0;
    // request() plus what must be added asynchronously (a relay's device signature). Answers once,
    // from the event loop of `context`'s thread (never inside this call), unless `context` is gone.
    virtual void preparedRequest(const QString& apiKey, QObject* context,
                                 std::function<void(PreparedRequest)> done) const = 0;
    // Sent in order on every new connection before any audio.
    virtual std::vector<SocketMessage> openingMessages() const = 0;
    virtual std::unique_ptr<WireParser> makeParser() const = 0;
};

} // namespace livetranscription
