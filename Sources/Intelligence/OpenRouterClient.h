#pragma once

#include "Intelligence/AIFailure.h"
#include "ZenthAccess/HttpTransport.h"
#include "ZenthAccess/ProxyUsage.h"
#include "ZenthAccess/ZenthDevice.h"

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>
#include <chrono>
#include <memory>
#include <optional>

namespace intelligence {

// The single way to an AI model: one chat completion (a system text and a user text, no
// streaming, no conversation state) through the AI gateway with the user's own key, or through
// the maker's relay with the session credential, each relay request signed by the device. Both
// variants send the same body and read the same answer. A plain value: copy it freely.
//
// complete() returns at once and replies once, from the event loop of the thread that runs the
// transport and the device (the application thread); call it there. Several calls may run at once.
class OpenRouterClient {
public:
    // What the model answered: the first choice's text trimmed (never empty), the model that
    // answered (the requested one when the answer names none), the token counts (0 when absent) and
    // the cost in US dollars (the answer's "usage"."cost", else estimated from the token counts).
    struct Answer {
        QString text;
        QString model;
        qint64 promptTokens = 0;
        qint64 completionTokens = 0;
        double costUSD = 0;
        bool operator==(const Answer&) const = default;
    };

    // The default of the summary-model setting, too.
    static inline const QString defaultModel = QStringLiteral("openai/gpt-6-luna");
    // The gateway's chat-completions address (a configuration constant).
    static QUrl gatewayEndpoint();
    // How long a request may go without data moving (the transport restarts it whenever data moves).
    static constexpr std::chrono::seconds requestTimeout{300};
    // However steadily data moves, a request ends after this long.
    static constexpr std::chrono::seconds totalTimeout{1800};
    // A completion is text of a few pages at most; a longer answer is not taken.
    static constexpr qint64 maxAnswerBytes = 8ll << 20;
    // The most one answer can count or cost: far above any model's context and price. An answer
    // that reports more, or less than nothing, is refused (UndecodableAnswer), so no impossible
    // figure reaches the ledger.
    static constexpr qint64 maxTokens = 10'000'000;
    static constexpr double maxCostUSD = 100.0;

    // The gateway variant: "Authorization: Bearer <apiKey>", no signing. `endpoint` is the
    // gateway's unless a test points it elsewhere.
    OpenRouterClient(QString apiKey, zenthaccess::SendFunction http, QUrl endpoint = gatewayEndpoint());
    // The relay variant: "Authorization: Token <license>", every request signed by `device`.
    // The settings pass the service base with "v1/llm/chat" appended and ZenthDevice::shared().
    static OpenRouterClient zenth(QUrl endpoint, QString license,
                                  std::shared_ptr<zenthaccess::ZenthDevice> device,
                                  zenthaccess::SendFunction http);

    QString apiKey; // empty for the relay variant
    zenthaccess::SendFunction http;
    QUrl endpoint;
    std::optional<QString> authorization;             // the whole header value; absent for the gateway
    std::optional<QString> license;                   // present only for the relay; switches signing on
    std::shared_ptr<zenthaccess::ZenthDevice> device; // signs relay requests; unused by the gateway

    // Sends one completion. `feature` is the relay's usage category ("x-feature"); the gateway
    // ignores it. Replies with the answer, or with the failure: SummaryError::openRouter for an
    // "error" object (whatever the status) or a refused status whose first 300 bytes are UTF-8 text,
    // SummaryError::emptyAnswer for no usable text, UndecodableAnswer for token counts or a cost
    // outside 0...maxTokens and 0...maxCostUSD, the device's problem when a relay request
    // cannot be signed (then nothing is sent), the transport's failure when no answer came. A relay
    // answer of 401 "unknown_device" makes the device forget its id for the credential, register
    // again and send once more; that second answer is taken whatever it is.
    void complete(const QString& model, const QString& system, const QString& user,
                  std::optional<zenthaccess::ProxyUsage::Feature> feature, AIReply<Answer> reply) const;

    // ---- The steps of a call, pure; public for the tests ----
    // POST to the endpoint with the headers and the body below, the request time-out and the total one.
    zenthaccess::HttpRequest request(const QString& model, const QString& system, const QString& user) const;
    // {"model", "temperature": 0.2, "messages": [system, user], "provider", "usage": {"include": true}}.
    static QJsonObject body(const QString& model, const QString& system, const QString& user);
    // For "anthropic/…" models one text part marked for the prompt cache, else the plain text.
    static QJsonValue systemContent(const QString& system, const QString& model);
    // Zero data retention and no data collection; "anthropic/…" models also routed to Anthropic.
    static QJsonObject provider(const QString& model);
    // The answer to a request for `model`, or why there is none.
    static AIOutcome<Answer> parse(const QByteArray& data, int status, const QString& model);

private:
    OpenRouterClient() = default;
    void send(const zenthaccess::HttpRequest& request, const QString& model,
              std::optional<zenthaccess::ProxyUsage::Feature> feature, AIReply<Answer> reply) const;
};

} // namespace intelligence
