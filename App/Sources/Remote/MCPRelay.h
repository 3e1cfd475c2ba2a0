#pragma once

#include "LiveTranscription/TranscriptionSocket.h"
#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace app {

// Prepares an outgoing request (the account's headers and the device signature) and replies
// once on the event loop: the request to send, or nothing when it cannot be sent.
using RequestPreparation =
    std::function<void(zenthaccess::HttpRequest, std::function<void(std::optional<zenthaccess::HttpRequest>)>)>;

// The client side of remote access: keeps one WebSocket open to the maker's relay, reconnects
// with growing delays, sends a keep-alive every 30 s, and answers each request frame with the MCP
// handler. Frames of a socket are answered one at a time and in order; the handler runs on a
// worker thread so that a slow search never stalls the window. Every wait runs on the clock.
// Lives on the application thread.
class MCPRelay : public QObject {
    Q_OBJECT
public:
    struct State {
        enum class Kind { problem, off, connecting, connected };
        Kind kind = Kind::off;
        QString text;       // problem only
        bool final = false; // problem only: no further attempt until start()
        bool operator==(const State&) const = default;
        static State problem(const QString& text, bool final) { return {Kind::problem, text, final}; }
    };
    // One MCP message in, its answer or nothing out; called on a worker thread, one at a time.
    using Handler = std::function<std::optional<QByteArray>(const QByteArray&)>;
    using Note = std::function<void(const std::optional<QString>&)>;

    MCPRelay(QUrl url, std::shared_ptr<const livetranscription::TranscriptionSocketFactory> sockets,
             RequestPreparation prepare, Handler handler, support::Clock& clock = support::Clock::system(),
             QObject* parent = nullptr);
    ~MCPRelay() override;

    // The socket's address below the API base: "mcp/relay", http becoming ws and anything else wss.
    static QUrl relayURL(const QUrl& base);
    // The address AI applications are given: "mcp" below the base, scheme kept.
    static QUrl remoteURL(const QUrl& base);

    // Starts connecting unless already running.
    void start();
    // Ends the loop and the socket (close code 1001) at once; state off.
    void stop();

    // The longest client name kept, in characters.
    static constexpr qsizetype maxClientNameLength = 200;
    // The response frame for one received frame, or nothing. Calls `note` with the client's name
    // (without direction marks, cut at `maxClientNameLength`) for every request frame with an "id",
    // `handler` only for a body that is an object or array.
    static std::optional<QByteArray> answer(const QByteArray& frame, const Handler& handler, const Note& note);

    const State& state() const { return state_; }
    const std::optional<QString>& lastClient() const { return lastClient_; }
    const std::optional<QDateTime>& lastRequestAt() const { return lastRequestAt_; }

    // Seconds; never empty, the last one repeats.
    QList<double> retryDelays{2, 5, 15, 60};
    double pingInterval = 30;
    // Seconds from opening a socket (its handshake included) until the service's first frame; a
    // service that accepts the socket and then stays silent is given up and tried again.
    double firstFrameTimeout = 60;

    static QString preparationProblem();
    static QString refusedProblem();
    static QString replacedProblem();
    static QString tooLargeProblem();
    static QString silentProblem();

signals:
    void stateChanged();
    void lastRequestChanged();

private:
    enum class End { retry, fail, replaced };
    void connectOnce();
    void open(const zenthaccess::HttpRequest& request);
    void receiveNext();
    void received(const livetranscription::SocketMessage& message);
    void ended(const livetranscription::SocketError& error);
    void finish(End end, const QString& text);
    void schedulePing();
    void setState(const State& state);
    void noted(const std::optional<QString>& client);

    QUrl url_;
    std::shared_ptr<const livetranscription::TranscriptionSocketFactory> sockets_;
    RequestPreparation prepare_;
    Handler handler_;
    support::Clock& clock_;

    State state_;
    std::optional<QString> lastClient_;
    std::optional<QDateTime> lastRequestAt_;
    bool running_ = false;
    qint64 attempt_ = 0;
    quint64 generation_ = 0; // a new one for every attempt and every stop: late answers are dropped
    bool delivered_ = false;
    std::shared_ptr<livetranscription::TranscriptionSocket> socket_;
    std::unique_ptr<support::TimerHandle> retryTimer_;
    std::unique_ptr<support::TimerHandle> pingTimer_;
    std::unique_ptr<support::TimerHandle> firstFrameTimer_;
};

} // namespace app
