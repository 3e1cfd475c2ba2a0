#pragma once

#include "DeviceIdentity.h"
#include "Outcome.h"
#include "Support/Clock.h"

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;

namespace zenthaccess {

// Lets a sender give up its requests while they run. Cancelling ends the request in flight that
// carries this token, and every later one sent with it, at once as a failure with
// QNetworkReply::OperationCanceledError. Use it on the transport's thread.
class RequestCancel {
public:
    void cancel();
    bool isCancelled() const { return cancelled_; }

private:
    friend class NetworkTransport;
    bool cancelled_ = false;
    QList<QPointer<QNetworkReply>> running_;
};

// One HTTP request as the clients of this module build it.
struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    HeaderList headers;
    std::optional<QByteArray> body;
    // How long the request may go without any data moving before it is given up.
    std::chrono::milliseconds timeout{60'000};
    // The longest the whole request may take, however steadily its data moves; none: no limit.
    std::optional<std::chrono::milliseconds> totalTimeout;
    // Set when the sender may want to give the request up while it runs.
    std::shared_ptr<RequestCancel> cancel;
    // The largest answer body taken in (after any content decoding); a longer one ends the request
    // as a failure with `tooLarge`, and no more than this is ever held. Each kind of request sets
    // its own; the default fits the account service's JSON answers.
    qint64 maxAnswerBytes = defaultMaxAnswerBytes;
    // On: the status is the answer. A longer body is cut at `maxAnswerBytes` instead of failing the
    // request, and once a 2xx status came, what happens to its body afterwards (cut, broken, slow)
    // no longer turns it into a failure: a receiver that said yes must not get the request again.
    bool statusIsTheAnswer = false;
    // Off: a redirect is not followed but is the answer (its 3xx status and body).
    bool followRedirects = true;

    static constexpr qint64 defaultMaxAnswerBytes = 1ll << 20;

    // Sets a header, replacing every header of that name (names compare without case).
    void setHeader(const QByteArray& name, const QByteArray& value);
    void setHeaders(const HeaderList& list);
    std::optional<QByteArray> header(const QByteArray& name) const;
};

// An HTTP answer: its body and status (0 when the answer was not HTTP).
struct HttpAnswer {
    QByteArray data;
    int status = 0;
};

// Why no answer came: the network error, whether our own time-out ended the wait, whether the
// system reported no usable network at that moment, and whether the answer was longer than the
// request allowed.
struct TransportFailure {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    bool timedOut = false;
    bool noNetwork = false;
    bool tooLarge = false;
};

using TransportOutcome = Outcome<HttpAnswer, TransportFailure>;
using TransportCallback = std::function<void(TransportOutcome)>;
// Sends a request and reports its answer or failure on the event loop.
using SendFunction = std::function<void(const HttpRequest&, TransportCallback)>;
// Sends a request whose body is streamed from the file at the path.
using UploadFunction = std::function<void(const HttpRequest&, const QString& filePath, TransportCallback)>;

// HTTP over Qt Network without cache and cookies. Each request's time-out runs on the given clock
// from the moment it is sent and starts again whenever more of its body went out or more of the
// answer came in, so a long transfer that keeps moving is not cut off by it; when the time-out
// passes without data moving, the request is aborted and reported as timed out. A request with a
// total time-out is also aborted and reported as timed out once that has passed since sending.
// An answer is read only as far as its request's `maxAnswerBytes`: Qt is told to buffer no more,
// and an answer that announces or brings more is aborted and reported as too large.
// Lives on the thread whose event loop runs it; call it only from there.
class NetworkTransport : public QObject {
    Q_OBJECT
public:
    explicit NetworkTransport(support::Clock& clock = support::Clock::system(), QObject* parent = nullptr);
    ~NetworkTransport() override;

    void send(const HttpRequest& request, TransportCallback done);
    // The body is read from the file as it is sent; a file that cannot be opened fails at once
    // (reported from the event loop) with QNetworkReply::ContentNotFoundError.
    void upload(const HttpRequest& request, const QString& filePath, TransportCallback done);

    // Functions that send through this transport while it exists (afterwards they fail).
    SendFunction sender();
    UploadFunction uploader();

    // The process's transport on the wall clock, made on first use on the application thread; it
    // loads the system's reachability information (NetworkManager) for telling offline apart.
    static NetworkTransport& shared();

    // Whether a redirect is followed: never from https to plain http, and for a request that
    // carries a secret only within its origin (scheme, host and port). A refused redirect ends the
    // request as cancelled.
    static bool redirectAllowed(const QUrl& from, const QUrl& to, bool authorized);
    // Redirects followed before a request ends as a loop.
    static constexpr int maxRedirects = 20;
    // Whether a request may carry a secret: it has a body or is no GET, or has a header other
    // than the plain ones (Accept, Content-Type, User-Agent and the like).
    static bool carriesSecret(const HttpRequest& request);

signals:
    // A request's data moved: its bytes sent and received so far (after its time-out started again).
    void dataMoved(qint64 bytesSent, qint64 bytesReceived);

private:
    // One hop of a request; a redirect it may follow runs as the next hop, within the same total
    // time-out and judged against the origin the request was sent to.
    struct Hop {
        QUrl origin;
        bool authorized = false;
        int followed = 0;
        std::optional<QDateTime> deadline;
    };
    void run(const HttpRequest& request, QIODevice* bodyDevice, TransportCallback done);
    void run(const HttpRequest& request, QIODevice* bodyDevice, TransportCallback done, Hop hop);
    // Runs the next hop when the answer is a redirect to follow (or ends the request when it may
    // not be followed); false when the answer is the answer.
    bool follow(QNetworkReply* reply, const HttpRequest& request, QIODevice* bodyDevice, TransportCallback& done,
                const Hop& hop);

    support::Clock& clock_;
    QNetworkAccessManager* manager_;
};

} // namespace zenthaccess
