#pragma once

#include "DeliveryError.h"
#include "DeliveryModel.h"
#include "MeetingPayload.h"
#include "Support/Clock.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/Outcome.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QUrl>
#include <functional>
#include <memory>
#include <optional>

namespace delivery {

using HttpRequest = zenthaccess::HttpRequest;

struct DeliveryResponse {
    int statusCode = 0; // 0 when the answer was not HTTP
    QByteArray body;
};

using DeliveryOutcome = zenthaccess::Outcome<DeliveryResponse, DeliveryError>;

// The one way out for every delivery and Notion call. The answer or the failure is reported
// from the event loop, never inside send().
class DeliveryTransport {
public:
    virtual ~DeliveryTransport() = default;
    virtual void send(const HttpRequest& request, std::function<void(DeliveryOutcome)> done) = 0;
};

// Qt Network without cache or cookies; a redirect is never followed (its 3xx is the answer, so
// notes and tokens go nowhere but the checked address); 30 s without data moving or 60 s in all
// end a request as a time-out; an answer's body is read no further than `maxAnswerBytes`, and a
// 2xx counts as delivered whatever its body does (a resend would deliver the notes twice).
class NetworkDeliveryTransport : public DeliveryTransport {
public:
    static constexpr qint64 maxAnswerBytes = 4ll << 20;

    explicit NetworkDeliveryTransport(support::Clock& clock = support::Clock::system());
    ~NetworkDeliveryTransport() override;
    void send(const HttpRequest& request, std::function<void(DeliveryOutcome)> done) override;

private:
    std::unique_ptr<zenthaccess::NetworkTransport> network_;
};

// Request forms, the retry schedule and the failure texts. Stateless; any thread.
namespace DeliveryRequest {

inline const QList<double> retryDelays{30, 120, 600, 3600};
inline constexpr int requestTimeoutMs = 60'000;

// The signed webhook request: Content-Type, User-Agent, Veskara-Delivery, Veskara-Event and,
// with a non-empty secret, Veskara-Signature at the whole seconds of `now`. Throws the payload's
// encoding error.
HttpRequest webhook(const QUrl& url, const MeetingPayload& payload, const std::optional<QString>& secret,
                    const QString& userAgent, const QDateTime& now);
// POST of a JSON body with only the Content-Type header (Slack, Teams).
HttpRequest jsonPost(const QUrl& url, const QByteArray& body);

bool isRetryable(int statusCode, DeliveryTarget::Kind kind);
bool isRetryable(int statusCode);
QString problem(int statusCode, DeliveryTarget::Kind kind);
QString problem(int statusCode);
bool isRetryable(const DeliveryError& error, DeliveryTarget::Kind kind);
QString problem(const DeliveryError& error);

// The loading-error categories of the failure table, from Qt's network errors.
enum class Loading {
    timedOut,
    notConnectedToInternet,
    networkConnectionLost,
    cannotFindHost,
    cannotConnectToHost,
    secureConnectionFailed,
    other,
};
Loading loadingCategory(const DeliveryError& error);

} // namespace DeliveryRequest
} // namespace delivery
