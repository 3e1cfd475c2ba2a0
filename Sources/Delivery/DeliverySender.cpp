/*
 * Builds the POST requests for deliveries, sends them over the network and judges what comes back.
 * The request builders fill an HttpRequest, and the transport tightens its limits and answers with
 * either a DeliveryResponse or a DeliveryError. A status code and an error then each go through
 * their own pair of questions: is another try worthwhile (isRetryable), and which text does the
 * user see (problem). Notion has stricter retry rules than the other kinds. The functions in
 * DeliveryRequest share no state, so the caller has to keep count of attempts.
 */
#include "DeliverySender.h"

#include "DeliveryText.h"
#include "WebhookSignature.h"

namespace delivery {

// ---- Errors ----

DeliveryError DeliveryError::loadingError(QNetworkReply::NetworkError code, bool timedOut, bool noNetwork,
                                          bool tooLarge) {
    // The flags are stored beside the code because loadingCategory looks at timedOut and noNetwork
    // before it looks at the code.
    DeliveryError error(Kind::loading);
    error.code = code;
    error.timedOut = timedOut;
    error.noNetwork = noNetwork;
    error.tooLarge = tooLarge;
    error.detail = QStringLiteral("network error %1").arg(static_cast<int>(code));
    return error;
}

// An error of this kind is never retried, and its user text is the general "Senden
// fehlgeschlagen"; `detail` does not appear in that text.
DeliveryError DeliveryError::unreadableError(QString detail) {
    DeliveryError error(Kind::unreadable);
    error.detail = std::move(detail);
    return error;
}

QString DeliveryError::description() const {
    return DeliveryRequest::problem(*this);
}

// ---- Transport ----

NetworkDeliveryTransport::NetworkDeliveryTransport(support::Clock& clock)
    : network_(std::make_unique<zenthaccess::NetworkTransport>(clock)) {}

NetworkDeliveryTransport::~NetworkDeliveryTransport() = default;

void NetworkDeliveryTransport::send(const HttpRequest& request, std::function<void(DeliveryOutcome)> done) {
    HttpRequest wire = request;
    // The caller's single timeout becomes the limit for the whole request, capped at 60 s, while
    // the limit for a stalled connection is fixed at 30 s. A request asking for 10 000 ms keeps 10
    // 000 in all; one asking for 90 000 gets 60 000.
    wire.timeout = std::chrono::milliseconds(30'000);
    wire.totalTimeout = std::chrono::milliseconds(std::min<qint64>(request.timeout.count(), DeliveryRequest::requestTimeoutMs));
    wire.followRedirects = false;
    wire.maxAnswerBytes = maxAnswerBytes;
    wire.statusIsTheAnswer = true;
    network_->send(wire, [done = std::move(done)](zenthaccess::TransportOutcome outcome) {
        // The status is passed on unjudged, so an outcome carrying a 404 or 500 is still a
        // response here. Only a request without a usable answer becomes a loading error.
        if (outcome.ok()) {
            done(DeliveryResponse{outcome.value().status, outcome.value().data});
            return;
        }
        const auto& failure = outcome.problem();
        done(DeliveryError::loadingError(failure.code, failure.timedOut, failure.noNetwork, failure.tooLarge));
    });
}

// ---- Requests ----

namespace DeliveryRequest {

HttpRequest webhook(const QUrl& url, const MeetingPayload& payload, const std::optional<QString>& secret,
                    const QString& userAgent, const QDateTime& now) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = std::chrono::milliseconds(requestTimeoutMs);
    // Encoded once and kept, because the signature below is computed over exactly these bytes;
    // encoding again for the signature could let the two drift apart.
    request.body = payload.encoded();
    request.headers << qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8"))
                    << qMakePair(QByteArrayLiteral("User-Agent"), userAgent.toUtf8())
                    << qMakePair(QByteArrayLiteral("Veskara-Delivery"), uuidText(payload.deliveryId).toLatin1())
                    << qMakePair(QByteArrayLiteral("Veskara-Event"), MeetingPayload::eventText(payload.event).toLatin1());
    // Without a secret the header is left out altogether, so a receiver never sees a signature
    // made with an empty key.
    if (secret && !secret->isEmpty()) {
        const qint64 ms = now.toMSecsSinceEpoch();
        const qint64 seconds = ms / 1000; // toward zero
        request.headers << qMakePair(QByteArray(WebhookSignature::header),
                                     WebhookSignature::sign(*request.body, *secret, seconds).toLatin1());
    }
    return request;
}

HttpRequest jsonPost(const QUrl& url, const QByteArray& body) {
    HttpRequest request;
    request.url = url;
    request.method = "POST";
    request.timeout = std::chrono::milliseconds(requestTimeoutMs);
    request.body = body;
    request.headers << qMakePair(QByteArrayLiteral("Content-Type"), QByteArrayLiteral("application/json; charset=utf-8"));
    return request;
}

bool isRetryable(int statusCode, DeliveryTarget::Kind kind) {
    // A 429 says the request was turned away, so repeating it is harmless. A 500 leaves open
    // whether the content was already written, and a repeat could write it twice; for Notion it is
    // therefore final, while a webhook tries again.
    if (kind == DeliveryTarget::Kind::notion) return statusCode == 429;
    return isRetryable(statusCode);
}

bool isRetryable(int statusCode) {
    // Everything else is final, including 0 for an answer that was not HTTP and a 302, which
    // arrives here because redirects are not followed.
    return statusCode == 408 || statusCode == 425 || statusCode == 429 || statusCode >= 500;
}

QString problem(int statusCode, DeliveryTarget::Kind kind) {
    using Kind = DeliveryTarget::Kind;
    // Only codes with a known meaning for the service get their own text; the rest fall through to
    // the plain number. Slack with 404 reads as a deleted webhook, Slack with 500 as "HTTP 500".
    switch (kind) {
    case Kind::slack:
        if (statusCode == 403 || statusCode == 404 || statusCode == 410)
            return deliveryText("Slack-Webhook ungültig oder gelöscht");
        break;
    case Kind::notion:
        if (statusCode == 401) return deliveryText("Notion-Token ungültig");
        if (statusCode == 403 || statusCode == 404) return deliveryText("Notion-Seite nicht freigegeben");
        break;
    case Kind::teams:
        if (statusCode == 400) return deliveryText("Teams hat die Nachricht abgelehnt");
        if (statusCode == 401 || statusCode == 403 || statusCode == 404)
            return deliveryText("Teams-Workflow ungültig, ausgeschaltet oder gelöscht");
        break;
    case Kind::webhook: break;
    }
    return problem(statusCode);
}

QString problem(int statusCode) {
    return QStringLiteral("HTTP ") + QString::number(statusCode);
}

Loading loadingCategory(const DeliveryError& error) {
    // The flags outrank the code: a failure with timedOut set and OperationCanceledError as its
    // code counts as a time-out, not as `other`.
    if (error.timedOut) return Loading::timedOut;
    if (error.noNetwork) return Loading::notConnectedToInternet;
    // Qt's network errors sorted into the categories the failure texts name.
    switch (error.code) {
    case QNetworkReply::TimeoutError: return Loading::timedOut;
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return Loading::notConnectedToInternet;
    case QNetworkReply::RemoteHostClosedError: return Loading::networkConnectionLost;
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::ProxyNotFoundError: return Loading::cannotFindHost;
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::ProxyConnectionRefusedError: return Loading::cannotConnectToHost;
    case QNetworkReply::SslHandshakeFailedError: return Loading::secureConnectionFailed;
    default: return Loading::other;
    }
}

bool isRetryable(const DeliveryError& error, DeliveryTarget::Kind kind) {
    if (error.kind != DeliveryError::Kind::loading) return false;
    // After a time-out or a lost connection the request may already have been carried out, so
    // Notion is tried again only when the host was not found, refused the connection or there was
    // no network. The other kinds retry every loading error.
    if (kind != DeliveryTarget::Kind::notion) return true;
    const Loading category = loadingCategory(error);
    return category == Loading::cannotFindHost || category == Loading::cannotConnectToHost ||
           category == Loading::notConnectedToInternet;
}

QString problem(const DeliveryError& error) {
    switch (error.kind) {
    case DeliveryError::Kind::missingURL: return deliveryText("Adresse fehlt");
    case DeliveryError::Kind::invalidURL: return deliveryText("Adresse ungültig");
    case DeliveryError::Kind::notConnected: return deliveryText("Nicht verbunden");
    case DeliveryError::Kind::loading: break;
    default: return deliveryText("Senden fehlgeschlagen");
    }
    switch (loadingCategory(error)) {
    case Loading::timedOut: return deliveryText("Zeitüberschreitung");
    case Loading::notConnectedToInternet:
    // Both share one text but stay separate categories, since Notion retries only the first of
    // them.
    case Loading::networkConnectionLost: return deliveryText("Keine Internetverbindung");
    case Loading::cannotFindHost: return deliveryText("Server nicht gefunden");
    case Loading::cannotConnectToHost: return deliveryText("Server nicht erreichbar");
    case Loading::secureConnectionFailed: return deliveryText("Sichere Verbindung fehlgeschlagen");
    case Loading::other: break;
    }
    return deliveryText("Verbindung fehlgeschlagen");
}

} // namespace DeliveryRequest
} // namespace delivery
