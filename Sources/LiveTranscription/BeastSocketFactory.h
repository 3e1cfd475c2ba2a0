#pragma once

#include "LiveTranscription/TranscriptionSocket.h"
#include "Support/Clock.h"

#include <QString>

namespace boost::system {
class error_code;
}

namespace livetranscription {

// WebSocket connections over Boost.Beast (Asio and OpenSSL), each on a worker thread of its own;
// answers are handed to the context's event loop. "wss" only: the peer is verified against the
// system's certificate authorities and the request's host name. The request's headers go out with
// the handshake; a message may be up to 16 MiB. The opening (connect, TLS and WebSocket
// handshakes) must end within the request's time-out, measured on the clock.
//
// A refused handshake keeps its status and headers (SocketRefused), which is why this is not
// QWebSocket: Qt 6.4 drops them.
class BeastSocketFactory : public TranscriptionSocketFactory {
public:
    explicit BeastSocketFactory(support::Clock& clock = support::Clock::system()) : clock_(clock) {}

    std::shared_ptr<TranscriptionSocket> connect(const zenthaccess::HttpRequest& request,
                                                 QObject* context) const override;

    // Test switches, never turned on by the application: plain "ws" to a loopback address, and a
    // certificate authority trusted besides the system's.
    static BeastSocketFactory forLoopbackTests(support::Clock& clock);
    BeastSocketFactory& trustingAlso(const QString& certificateAuthorityFile);

    static constexpr std::size_t maximumMessageSize = 16 * 1024 * 1024;

    // The German words for a network failure, which the live page shows as the reason: a host
    // that is not found, a refusal, a time-out, a failed TLS handshake, a dropped connection;
    // anything else as a network error with the system's own text.
    static QString describe(const boost::system::error_code& error);

private:
    support::Clock& clock_;
    bool allowPlainLoopback_ = false;
    QString extraAuthority_;
};

} // namespace livetranscription
