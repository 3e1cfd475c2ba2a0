#include "BatchResult.h"

#include "BatchTranscription/Pricing.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <cmath>

namespace batchtranscription {

namespace {

bool fail(QString* problem, const QString& text) {
    if (problem) *problem = text;
    return false;
}

bool readString(const QJsonObject& object, const char* key, QString* out, QString* problem) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fail(problem, QStringLiteral("key not found: %1").arg(key));
    if (!value.isString()) return fail(problem, QStringLiteral("not a string: %1").arg(key));
    *out = value.toString();
    return true;
}

// A JSON number without a fraction that fits a signed 64-bit integer.
bool readInteger(const QJsonObject& object, const char* key, qint64* out, QString* problem) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) return fail(problem, QStringLiteral("key not found: %1").arg(key));
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || std::abs(number) > 9.2e18)
        return fail(problem, QStringLiteral("not an integer: %1").arg(key));
    *out = value.toInteger(static_cast<qint64>(number));
    return true;
}

} // namespace

QJsonObject BatchUtterance::toJson() const {
    QJsonObject object{{"speaker", speaker}, {"startMs", startMs}, {"endMs", endMs}, {"text", text}};
    if (language) object.insert(QStringLiteral("language"), *language);
    return object;
}

std::optional<BatchUtterance> BatchUtterance::fromJson(const QJsonObject& object, QString* problem) {
    BatchUtterance utterance;
    if (!readString(object, "speaker", &utterance.speaker, problem) ||
        !readInteger(object, "startMs", &utterance.startMs, problem) ||
        !readInteger(object, "endMs", &utterance.endMs, problem) ||
        !readString(object, "text", &utterance.text, problem))
        return std::nullopt;
    const QJsonValue language = object.value(QLatin1String("language"));
    if (language.isString())
        utterance.language = language.toString();
    else if (!language.isUndefined() && !language.isNull()) {
        fail(problem, QStringLiteral("not a string: language"));
        return std::nullopt;
    }
    return utterance;
}

int BatchResult::speakerCount() const {
    QSet<QString> speakers;
    for (const BatchUtterance& utterance : utterances)
        speakers.insert(utterance.speaker);
    return static_cast<int>(speakers.size());
}

double BatchResult::estimatedCostUSD() const {
    return static_cast<double>(audioDurationMs) / 3'600'000.0 * Pricing::batchPerHour(provider);
}

bool BatchResult::operator==(const BatchResult& other) const {
    return provider == other.provider && model == other.model && utterances == other.utterances &&
           audioDurationMs == other.audioDurationMs && processingSeconds == other.processingSeconds &&
           createdAt == other.createdAt;
}

QJsonObject BatchResult::toJson() const {
    QJsonArray list;
    for (const BatchUtterance& utterance : utterances)
        list.append(utterance.toJson());
    return {{"provider", toString(provider)},
            {"model", model},
            {"utterances", list},
            {"audioDurationMs", audioDurationMs},
            {"processingSeconds", processingSeconds},
            {"createdAt", createdAt.toUTC().toString(Qt::ISODate)}};
}

QByteArray BatchResult::fileData() const {
    // QJsonObject keeps its keys sorted.
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

std::optional<BatchResult> BatchResult::fromJson(const QJsonObject& object, QString* problem) {
    BatchResult result;
    QString providerText;
    QString created;
    if (!readString(object, "provider", &providerText, problem) ||
        !readString(object, "model", &result.model, problem) ||
        !readInteger(object, "audioDurationMs", &result.audioDurationMs, problem) ||
        !readString(object, "createdAt", &created, problem))
        return std::nullopt;
    const auto provider = fromString(providerText, std::type_identity<BatchProvider>());
    if (!provider) {
        fail(problem, QStringLiteral("unknown provider: %1").arg(providerText));
        return std::nullopt;
    }
    result.provider = *provider;
    const QJsonValue seconds = object.value(QLatin1String("processingSeconds"));
    if (!seconds.isDouble()) {
        fail(problem, QStringLiteral("not a number: processingSeconds"));
        return std::nullopt;
    }
    result.processingSeconds = seconds.toDouble();
    result.createdAt = QDateTime::fromString(created, Qt::ISODate);
    if (!result.createdAt.isValid()) {
        fail(problem, QStringLiteral("not an ISO 8601 date: createdAt"));
        return std::nullopt;
    }
    result.createdAt = result.createdAt.toUTC();
    const QJsonValue list = object.value(QLatin1String("utterances"));
    if (!list.isArray()) {
        fail(problem, QStringLiteral("not an array: utterances"));
        return std::nullopt;
    }
    for (const QJsonValue& entry : list.toArray()) {
        if (!entry.isObject()) {
            fail(problem, QStringLiteral("not an object: utterance"));
            return std::nullopt;
        }
        auto utterance = BatchUtterance::fromJson(entry.toObject(), problem);
        if (!utterance) return std::nullopt;
        result.utterances.append(std::move(*utterance));
    }
    return result;
}

std::optional<BatchResult> BatchResult::fromFileData(const QByteArray& data, QString* problem) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (!document.isObject()) {
        fail(problem,
             error.error != QJsonParseError::NoError ? error.errorString() : QStringLiteral("not an object"));
        return std::nullopt;
    }
    return fromJson(document.object(), problem);
}

} // namespace batchtranscription
