#pragma once

#include "LiveTranscription/StreamingWire.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QObject;

namespace livetranscription {

// A WebSocket handshake refused with an HTTP status of 400 or more.
struct SocketRefused {
    int status = 0;
    // When a quota refusal ends: the response header "x-fair-use-reset", absent when it is missing
    // or no ISO 8601 time.
    std::optional<QDateTime> resetAt;

    bool operator==(const SocketRefused&) const = default;

    // "HTTP 503 stt_unavailable"; "HTTP 429 fair_use_limit", with " reset=" and the time in
    // ISO 8601 UTC without fractional seconds when known; else "HTTP " and the status.
    QString errorDescription() const;
    // The reset time out of a text holding such a description (also behind a prefix such as
    // "Soniox: "): the characters after the first "reset=" up to the first white space.
    static std::optional<QDateTime> reset(const QString& text);
    // An ISO 8601 internet date-time, with or without fractional seconds.
    static std::optional<QDateTime> readTime(const QString& text);
};

// Why a socket operation failed: the handshake was refused with a status, the socket was closed
// by its owner, or anything else the connection reports (with the platform's description).
struct SocketError {
    enum class Kind { refused, cancelled, failed };
    Kind kind = Kind::failed;
    std::optional<SocketRefused> refusal; // refused only
    QString description;                  // the text shown for this error
    // The code of the peer's close frame when the peer closed the connection.
    std::optional<int> closeCode;
    // The peer sent a frame over the size a connection takes.
    bool tooLarge = false;

    static SocketError refused(const SocketRefused& refusal) {
        return {Kind::refused, refusal, refusal.errorDescription(), std::nullopt};
    }
    static SocketError cancelled(const QString& description) {
        return {Kind::cancelled, std::nullopt, description, std::nullopt};
    }
    static SocketError failed(const QString& description) {
        return {Kind::failed, std::nullopt, description, std::nullopt};
    }
    static SocketError closedByPeer(int code, const QString& description) {
        return {Kind::failed, std::nullopt, description, code};
    }
    static SocketError frameTooLarge(const QString& description) {
        return {Kind::failed, std::nullopt, description, std::nullopt, true};
    }
    bool operator==(const SocketError&) const = default;
};

using SocketReceived = std::variant<SocketMessage, SocketError>;

// One WebSocket connection. Every operation answers exactly once, from the event loop of the
// connection's context (the object given to the factory; nothing is answered once it is gone),
// never inside the call. Sends and receives made before the handshake is done wait for it; a
// failed or refused handshake shows as their error.
class TranscriptionSocket {
public:
    virtual ~TranscriptionSocket() = default;
    // Answers when the frame was handed to the connection (an error, or nothing).
    virtual void send(const SocketMessage& message, std::function<void(std::optional<SocketError>)> done) = 0;
    // The next frame from the peer, or the error that ended the connection.
    virtual void receive(std::function<void(SocketReceived)> done) = 0;
    // Closes the connection (close code 1000); waiting and later operations fail as cancelled.
    // Never fails; a second call does nothing.
    virtual void close() = 0;
    // The same with another close code (1001: going away).
    virtual void close(int code) {
        (void)code;
        close();
    }
};

// Opens connections; connect() returns at once and never fails itself.
class TranscriptionSocketFactory {
public:
    virtual ~TranscriptionSocketFactory() = default;
    virtual std::shared_ptr<TranscriptionSocket> connect(const zenthaccess::HttpRequest& request,
                                                         QObject* context) const = 0;
};

} // namespace livetranscription
