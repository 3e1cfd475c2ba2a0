#include "App/Sources/Transcription/ZenthLLMChoice.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace app {

ZenthLLMModels ZenthLLMModels::fallback() {
    return {QStringLiteral("gemini"),
            {{"gemini", "Gemini 3.5 Flash-Lite", QString("Google"), QString("Google Vertex AI"),
              QString("eu"), true, std::nullopt},
             {"claude", "Claude Haiku 5.5", QString("Anthropic"), QString("Google Vertex AI"), QString("eu"),
              false, QString("coming_soon")},
             {"gpt", "GPT-6 Luna", QString("OpenAI"), QString("OpenAI/Azure"), QString("global"), false,
              QString("coming_soon")}}};
}

QString ZenthLLMModels::resolve(const std::optional<QString>& id) const {
    if (id)
        for (const Model& model : models)
            if (model.id == *id && model.available) return *id;
    return defaultModel;
}

QByteArray ZenthLLMModels::toJson() const {
    QJsonArray list;
    for (const Model& model : models) {
        QJsonObject object{{"id", model.id}, {"name", model.name}, {"available", model.available}};
        if (model.vendor) object.insert("vendor", *model.vendor);
        if (model.via) object.insert("via", *model.via);
        if (model.region) object.insert("region", *model.region);
        if (model.reason) object.insert("reason", *model.reason);
        list.append(object);
    }
    return QJsonDocument(QJsonObject{{"default", defaultModel}, {"models", list}})
        .toJson(QJsonDocument::Compact);
}

std::optional<ZenthLLMModels> ZenthLLMModels::fromJson(const QByteArray& json) {
    const QJsonDocument document = QJsonDocument::fromJson(json);
    const QJsonObject root = document.object();
    if (!root.value("default").isString() || !root.value("models").isArray()) return std::nullopt;
    const auto optionalText = [](const QJsonObject& object, const char* name, std::optional<QString>* out) {
        const QJsonValue value = object.value(QLatin1String(name));
        if (value.isUndefined() || value.isNull()) return true;
        if (!value.isString()) return false;
        *out = value.toString();
        return true;
    };
    ZenthLLMModels list{root.value("default").toString(), {}};
    for (const QJsonValue& entry : root.value("models").toArray()) {
        const QJsonObject object = entry.toObject();
        if (!object.value("id").isString() || !object.value("name").isString() ||
            !object.value("available").isBool())
            return std::nullopt;
        Model model{object.value("id").toString(),
                    object.value("name").toString(),
                    {},
                    {},
                    {},
                    object.value("available").toBool(),
                    {}};
        if (!optionalText(object, "vendor", &model.vendor) || !optionalText(object, "via", &model.via) ||
            !optionalText(object, "region", &model.region) || !optionalText(object, "reason", &model.reason))
            return std::nullopt;
        list.models.append(model);
    }
    return list;
}

namespace ZenthLLMChoice {

std::optional<QString> chosen(const QSettings& defaults) {
    const QVariant value = defaults.value(key);
    if (!value.isValid()) return std::nullopt;
    return value.toString();
}

void choose(const std::optional<QString>& id, QSettings& defaults) {
    if (id)
        defaults.setValue(key, *id);
    else
        defaults.remove(key);
    defaults.sync();
}

ZenthLLMModels cachedList(const QSettings& defaults) {
    if (const auto list = ZenthLLMModels::fromJson(defaults.value(listKey).toByteArray())) return *list;
    return ZenthLLMModels::fallback();
}

void cache(const ZenthLLMModels& list, QSettings& defaults) {
    defaults.setValue(listKey, list.toJson());
    defaults.sync();
}

} // namespace ZenthLLMChoice
} // namespace app
