/*
 * Turns a system and a user text into one chat-completion call and the raw answer into a result or
 * a failure. complete() builds the request and send() carries it: straight to the transport
 * without a license, otherwise through the device's signing first, with one more round when the
 * device is reported unknown. Both ways end in parse(), which relies on decode() for the JSON. The
 * callbacks hold copies of what they need and not the client, so a client may be destroyed while
 * its call is under way.
 */
#include "OpenRouterClient.h"
#include "Intelligence/AIGateway.h"

#include "Intelligence/StrictUtf8.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace intelligence {

using zenthaccess::HttpRequest;
using zenthaccess::TransportOutcome;

namespace {

// The slash belongs to the prefix: it keeps a longer vendor name that merely begins the same way
// from matching.
const QString anthropicPrefix = QStringLiteral("anthropic/");

// The members of an answer that are read; every one optional.
struct Response {
    std::optional<QString> model;
    // Absence has two levels: the outer one is a missing or null "choices", the inner one a choice
    // whose message has no content or a null one.
    std::optional<QList<std::optional<QString>>> choices; // each choice's message content
    std::optional<qint64> promptTokens;
    std::optional<qint64> completionTokens;
    std::optional<double> cost;
    std::optional<QString> errorMessage;
};

// QJsonObject::value() gives undefined for a missing key; an explicit null is treated the same.
bool absent(const QJsonValue& value) {
    return value.isUndefined() || value.isNull();
}

// An optional text member: absent or null gives nothing; another type makes the answer unreadable.
bool readText(const QJsonValue& value, std::optional<QString>* out) {
    if (absent(value)) return true;
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

// Same contract as readText(): true with `out` untouched when the member is absent, false when it
// is unusable. A whole number written as 12.0 passes, 12.5 does not.
bool readInteger(const QJsonValue& value, std::optional<qint64>* out) {
    if (absent(value)) return true;
    if (!value.isDouble()) return false;
    const double number = value.toDouble();
    // The double serves only these checks. 9.2e18 lies just below 2^63 (about 9.223e18), so the
    // cast to qint64 further down cannot overflow.
    if (!std::isfinite(number) || number != std::floor(number) || std::fabs(number) > 9.2e18) return false;
    *out = value.toInteger(static_cast<qint64>(number));
    return true;
}

// Nothing when the body is no answer of the expected form: not a JSON object, a member of another
// type, a choice without "message", an "error" without "message".
std::optional<Response> decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();
    Response response;
    if (!readText(object.value(QLatin1String("model")), &response.model)) return std::nullopt;

    const QJsonValue choices = object.value(QLatin1String("choices"));
    if (!absent(choices)) {
        if (!choices.isArray()) return std::nullopt;
        QList<std::optional<QString>> contents;
        // One malformed choice rejects the whole body, even though parse() uses only the first.
        for (const QJsonValue& choice : choices.toArray()) {
            if (!choice.isObject()) return std::nullopt;
            const QJsonValue message = choice.toObject().value(QLatin1String("message"));
            if (!message.isObject()) return std::nullopt;
            std::optional<QString> content;
            if (!readText(message.toObject().value(QLatin1String("content")), &content)) return std::nullopt;
            contents.append(content);
        }
        response.choices = contents;
    }

    const QJsonValue usage = object.value(QLatin1String("usage"));
    if (!absent(usage)) {
        if (!usage.isObject()) return std::nullopt;
        const QJsonObject counts = usage.toObject();
        if (!readInteger(counts.value(QLatin1String("prompt_tokens")), &response.promptTokens) ||
            !readInteger(counts.value(QLatin1String("completion_tokens")), &response.completionTokens))
            return std::nullopt;
        const QJsonValue cost = counts.value(QLatin1String("cost"));
        if (!absent(cost)) {
            if (!cost.isDouble()) return std::nullopt;
            // Taken without a range check; parse() applies the limits.
            response.cost = cost.toDouble();
        }
    }

    const QJsonValue failure = object.value(QLatin1String("error"));
    if (!absent(failure)) {
        if (!failure.isObject()) return std::nullopt;
        const QJsonValue message = failure.toObject().value(QLatin1String("message"));
        // An error without a text message makes the whole body undecodable. parse() then falls
        // back to the raw bytes for a refused status and ends in emptyAnswer for a 2xx one.
        if (!message.isString()) return std::nullopt;
        response.errorMessage = message.toString();
    }
    return response;
}

} // namespace

QUrl OpenRouterClient::gatewayEndpoint() {
    return AIGateway::chatEndpoint();
}

OpenRouterClient::OpenRouterClient(QString apiKey, zenthaccess::SendFunction http, QUrl endpoint)
    : apiKey(std::move(apiKey)), http(std::move(http)), endpoint(std::move(endpoint)) {}

OpenRouterClient OpenRouterClient::zenth(QUrl endpoint, QString license,
                                         std::shared_ptr<zenthaccess::ZenthDevice> device,
                                         zenthaccess::SendFunction http) {
    // Starts from the private default constructor, so `apiKey` stays empty and request() has to
    // take the header from `authorization`.
    OpenRouterClient client;
    client.http = std::move(http);
    client.endpoint = std::move(endpoint);
    // Must come before the next statement, which moves `license` away.
    client.authorization = QStringLiteral("Token ") + license;
    client.license = std::move(license);
    client.device = std::move(device);
    return client;
}

// Both forms are valid as a message's "content": body() inserts the returned value as it is, be it
// a string or an array of parts.
QJsonValue OpenRouterClient::systemContent(const QString& system, const QString& model) {
    if (!model.startsWith(anthropicPrefix)) return system;
    return QJsonArray{QJsonObject{
        {"type", "text"}, {"text", system}, {"cache_control", QJsonObject{{"type", "ephemeral"}}}}};
}

QJsonObject OpenRouterClient::provider(const QString& model) {
    // These two restrictions go out with every model; the branch below only adds to them.
    QJsonObject routing{{"zdr", true}, {"data_collection", "deny"}};
    if (model.startsWith(anthropicPrefix)) {
        routing.insert(QStringLiteral("order"), QJsonArray{QStringLiteral("anthropic")});
        // With fallbacks allowed, "order" is a preference and not a restriction to that one
        // provider.
        routing.insert(QStringLiteral("allow_fallbacks"), true);
    }
    return routing;
}

QJsonObject OpenRouterClient::body(const QString& model, const QString& system, const QString& user) {
    return QJsonObject{
        {"model", model},
        {"temperature", 0.2},
        {"messages", QJsonArray{QJsonObject{{"role", "system"}, {"content", systemContent(system, model)}},
                                QJsonObject{{"role", "user"}, {"content", user}}}},
        {"provider", provider(model)},
        {"usage", QJsonObject{{"include", true}}},
    };
}

HttpRequest OpenRouterClient::request(const QString& model, const QString& system,
                                      const QString& user) const {
    HttpRequest request;
    request.url = endpoint;
    request.method = "POST";
    request.timeout = requestTimeout;
    request.totalTimeout = totalTimeout;
    request.maxAnswerBytes = maxAnswerBytes;
    // `authorization` already holds the complete header value, scheme included; without it the key
    // is sent as a bearer token.
    request.setHeader("Authorization", authorization ? authorization->toUtf8() : "Bearer " + apiKey.toUtf8());
    request.setHeader("Content-Type", "application/json");
    request.setHeader("X-Title", "veskara");
    request.body = QJsonDocument(body(model, system, user)).toJson(QJsonDocument::Compact);
    return request;
}

// The order of the checks decides which failure is reported: an error object wins over the status,
// a refused status over the content, and implausible usage figures over an otherwise usable text.
AIOutcome<OpenRouterClient::Answer> OpenRouterClient::parse(const QByteArray& data, int status,
                                                            const QString& model) {
    const std::optional<Response> response = decode(data);
    if (response && response->errorMessage)
        return AIFailure(SummaryError::openRouter(status, *response->errorMessage));
    if (status < 200 || status > 299) {
        // A page cut inside a character is no message; the answer is then read as it is.
        if (const auto text = strictUtf8(data.left(300)))
            return AIFailure(SummaryError::openRouter(status, *text));
    }
    // Only the first choice counts. If its content is null or only white space, control falls
    // through to emptyAnswer, even when a later choice has text.
    if (response && response->choices && !response->choices->isEmpty() && response->choices->first()) {
        const QString text = response->choices->first()->trimmed();
        if (!text.isEmpty()) {
            // Counts and a cost that no answer can have are not taken, nor the answer with them.
            for (const auto& [name, count] : {std::pair{"prompt_tokens", response->promptTokens},
                                              std::pair{"completion_tokens", response->completionTokens}})
                if (count && (*count < 0 || *count > maxTokens))
                    return AIFailure(UndecodableAnswer{
                        QStringLiteral("usage.%1 is %2").arg(QLatin1String(name)).arg(*count)});
            // Written as a negated range so that NaN, for which both comparisons are false, would
            // be refused too.
            if (response->cost && !(*response->cost >= 0 && *response->cost <= maxCostUSD))
                return AIFailure(UndecodableAnswer{QStringLiteral("usage.cost is %1").arg(*response->cost)});
            Answer answer;
            answer.text = text;
            answer.model = response->model.value_or(model);
            answer.promptTokens = response->promptTokens.value_or(0);
            answer.completionTokens = response->completionTokens.value_or(0);
            // Estimated only when no cost was reported; a reported 0 is kept. Example: 20,000
            // prompt and 1,000 completion tokens give 0.002 + 0.0005 = 0.0025 dollars, whatever
            // the model. With both counts at maxTokens the estimate is 1 + 5 = 6 dollars, so it
            // stays below maxCostUSD.
            answer.costUSD = response->cost.value_or(double(answer.promptTokens) / 1'000'000 * 0.10 +
                                                     double(answer.completionTokens) / 1'000'000 * 0.50);
            return answer;
        }
    }
    return AIFailure(SummaryError::emptyAnswer());
}

void OpenRouterClient::complete(const QString& model, const QString& system, const QString& user,
                                std::optional<zenthaccess::ProxyUsage::Feature> feature,
                                AIReply<Answer> reply) const {
    send(request(model, system, user), model, feature, std::move(reply));
}

void OpenRouterClient::send(const HttpRequest& request, const QString& model,
                            std::optional<zenthaccess::ProxyUsage::Feature> feature,
                            AIReply<Answer> reply) const {
    // The license alone selects the variant; `device` is used only past this branch and must be
    // set whenever a license is.
    if (!license) {
        http(request, [model, reply](TransportOutcome outcome) {
            if (!outcome.ok()) return reply(AIFailure(outcome.problem()));
            reply(parse(outcome.value().data, outcome.value().status, model));
        });
        return;
    }
    // The relay: sign a copy of the unsigned request, and once more after a re-registration.
    const auto device = this->device;
    const auto send = http;
    const QString credential = *license;
    // One round of signing and sending with two exits: `done` receives the transport's outcome,
    // `failed` only a signing problem. The captured request is never modified, so a second round
    // starts again from the unsigned one.
    auto signAndSend = [device, send, credential, request,
                        feature](std::function<void(TransportOutcome)> done, AIReply<Answer> failed) {
        device->sign(
            request, credential,
            [send, done,
             failed](zenthaccess::Outcome<HttpRequest, zenthaccess::ZenthDeviceProblem> signedRequest) {
                // Returning here keeps an unsigned request from being sent.
                if (!signedRequest.ok()) return failed(AIFailure(signedRequest.problem()));
                send(signedRequest.value(), done);
            },
            feature);
    };
    signAndSend(
        [device, credential, signAndSend, model, reply](TransportOutcome first) {
            if (!first.ok()) return reply(AIFailure(first.problem()));
            if (!zenthaccess::isUnknownDevice(first.value().status, first.value().data))
                return reply(parse(first.value().data, first.value().status, model));
            // Has to happen before the second round, or signing would use the device id that has
            // just been refused.
            device->forget(credential);
            signAndSend(
                [model, reply](TransportOutcome second) {
                    // There is no unknown-device check in this callback, which limits the call to
                    // two sends.
                    if (!second.ok()) return reply(AIFailure(second.problem()));
                    reply(parse(second.value().data, second.value().status, model));
                },
                reply);
        },
        reply);
}

} // namespace intelligence
