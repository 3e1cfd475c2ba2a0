/*
 * Carries the list of selectable models between the relay, its JSON form and the id finally used.
 * fetch() signs a request, sends it and passes the answer through decode(), the same strict reader
 * that serves JSON written by encode(); fallback() supplies a built-in list. resolve() then maps a
 * wanted id onto a list. Fetching stores nothing, so keeping the result is up to the caller.
 */
#include "ZenthLLMModels.h"

#include "Support/PeerText.h"

#include "ZenthAccess/HalvorexAPI.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace intelligence {

namespace {

// False means the key holds something other than text. A missing key and an explicit null both
// succeed and leave `*out` alone, which is why callers pass a field that is still empty: "region":
// null gives no region, whereas "region": 5 fails the model.
bool readOptionalText(const QJsonObject& object, const char* key, std::optional<QString>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

// An unset value writes no key at all, which readOptionalText() reads back as unset.
void writeOptionalText(QJsonObject& object, const char* key, const std::optional<QString>& value) {
    if (value) object.insert(QLatin1String(key), *value);
}

} // namespace

QJsonObject ZenthLLMModels::Model::toJson() const {
    QJsonObject object{{"id", id}, {"name", name}, {"available", available}};
    writeOptionalText(object, "vendor", vendor);
    writeOptionalText(object, "via", via);
    writeOptionalText(object, "region", region);
    writeOptionalText(object, "reason", reason);
    return object;
}

// Id, name and availability are required with exactly these JSON types; "available": 1 or "true"
// is refused. Unknown keys are ignored.
std::optional<ZenthLLMModels::Model> ZenthLLMModels::Model::fromJson(const QJsonValue& value) {
    if (!value.isObject()) return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue name = object.value(QLatin1String("name"));
    const QJsonValue available = object.value(QLatin1String("available"));
    if (!id.isString() || !name.isString() || !available.isBool()) return std::nullopt;
    Model model;
    model.id = id.toString();
    model.name = name.toString();
    model.available = available.toBool();
    if (!readOptionalText(object, "vendor", &model.vendor) || !readOptionalText(object, "via", &model.via) ||
        !readOptionalText(object, "region", &model.region) ||
        !readOptionalText(object, "reason", &model.reason))
        return std::nullopt;
    // Shown in the settings as the relay wrote them: bounded and without direction marks. The id
    // goes back to the relay as it came.
    model.name = support::withoutBidiControls(model.name, maxShownLength);
    // The first star reaches the optional, the second its text; unset fields are skipped, since
    // dereferencing an empty optional is undefined.
    for (std::optional<QString>* text : {&model.vendor, &model.via, &model.region, &model.reason})
        if (*text) **text = support::withoutBidiControls(**text, maxShownLength);
    return model;
}

// Just "gemini" is available here, so resolve() on this list answers "gemini" for every input,
// including a stored "claude".
const ZenthLLMModels& ZenthLLMModels::fallback() {
    static const ZenthLLMModels list{
        QStringLiteral("gemini"),
        {
            Model{"gemini", "Gemini 3.5 Flash-Lite", "Google", "Google Vertex AI", "eu", true, std::nullopt},
            Model{"claude", "Claude Haiku 5.5", "Anthropic", "Google Vertex AI", "eu", false, "coming_soon"},
            Model{"gpt", "GPT-6 Luna", "OpenAI", "OpenAI/Azure", "global", false, "coming_soon"},
        }};
    return list;
}

QByteArray ZenthLLMModels::encode() const {
    QJsonArray list;
    for (const Model& model : models)
        list.append(model.toJson());
    return QJsonDocument(QJsonObject{{"default", defaultId}, {"models", list}})
        .toJson(QJsonDocument::Compact);
}

// All or nothing: one malformed model rejects the whole list, so callers never see a partial one.
// An empty array is accepted, and the default id need not appear among the models.
std::optional<ZenthLLMModels> ZenthLLMModels::decode(const QByteArray& data) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonValue defaultId = document.object().value(QLatin1String("default"));
    const QJsonValue models = document.object().value(QLatin1String("models"));
    if (!defaultId.isString() || !models.isArray()) return std::nullopt;
    ZenthLLMModels list;
    list.defaultId = defaultId.toString();
    for (const QJsonValue& entry : models.toArray()) {
        auto model = Model::fromJson(entry);
        if (!model) return std::nullopt;
        list.models.append(std::move(*model));
    }
    return list;
}

// The id must match exactly, case included, and belong to an available model. Otherwise the
// default is returned without checking its own availability.
QString ZenthLLMModels::resolve(const std::optional<QString>& id) const {
    if (id) {
        for (const Model& model : models) {
            if (model.id == *id && model.available) return *id;
        }
    }
    return defaultId;
}

// Signing comes last, once the address, method and header are set, and the request that goes out
// is the one sign() hands back. The callbacks hold `http` and `reply` by value, so they may run
// after this function has returned. Each path through them ends in one reply: a signing problem, a
// transport problem, a bad status, an undecodable body or the list.
void ZenthLLMModels::fetch(const QUrl& base, const QString& license,
                           std::shared_ptr<zenthaccess::ZenthDevice> device, zenthaccess::SendFunction http,
                           AIReply<ZenthLLMModels> reply) {
    zenthaccess::HttpRequest request;
    request.url = zenthaccess::HalvorexAPI::url(base, QStringLiteral("v1/llm/models"));
    request.method = "GET";
    request.timeout = fetchTimeout;
    request.maxAnswerBytes = maxAnswerBytes;
    request.setHeader("Authorization", "Token " + license.toUtf8());
    device->sign(
        request, license,
        [http, reply](
            zenthaccess::Outcome<zenthaccess::HttpRequest, zenthaccess::ZenthDeviceProblem> signedRequest) {
            if (!signedRequest.ok()) return reply(AIFailure(signedRequest.problem()));
            http(signedRequest.value(), [reply](zenthaccess::TransportOutcome outcome) {
                if (!outcome.ok()) return reply(AIFailure(outcome.problem()));
                // Any status but 200 fails before the body is looked at, even another success such
                // as 204.
                if (outcome.value().status != 200)
                    return reply(AIFailure(BadServerResponse{outcome.value().status}));
                auto list = decode(outcome.value().data);
                if (!list) return reply(AIFailure(UndecodableAnswer{QStringLiteral("model list")}));
                reply(std::move(*list));
            });
        });
}

} // namespace intelligence
