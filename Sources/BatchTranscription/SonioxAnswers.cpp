/*
 * Decodes the service's JSON answers into plain structs. Small helpers each check one value and
 * throw a Mismatch at the first thing that does not fit; decoded() runs a decoder over the
 * top-level object and turns that exception into an unreadableResponse. Callers therefore get
 * either a complete struct or an error, never a half-filled one. The helpers must run inside
 * decoded(), the one place that catches a Mismatch.
 */
#include "SonioxAnswers.h"

#include "BatchTranscription/WAVExport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace batchtranscription::SonioxAnswers {

namespace {

// What does not fit, as the decoder describes it.
struct Mismatch {
    // Begins with the kind of mismatch and then names the key or position; decoded() cuts it
    // before it goes into the error.
    QString what;
};

// Valid JSON with an array at the top is refused as well, since the decoders look up keys.
QJsonObject object(const QByteArray& data) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError)
        throw Mismatch{
            QStringLiteral("dataCorrupted: %1 at offset %2").arg(error.errorString()).arg(error.offset)};
    if (!document.isObject())
        throw Mismatch{QStringLiteral("typeMismatch: expected an object at the top level")};
    return document.object();
}

// Only a missing key fails here. A null is returned as it is and then refused by the type check of
// string() or time().
QJsonValue required(const QJsonObject& object, const char* key, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined()) throw Mismatch{QStringLiteral("keyNotFound: \"%1\" in %2").arg(key, path)};
    return value;
}

QString string(const QJsonValue& value, const char* key, const QString& path) {
    if (!value.isString())
        throw Mismatch{QStringLiteral("typeMismatch: \"%1\" in %2 is not a string").arg(key, path)};
    return value.toString();
}

qint64 integer(const QJsonValue& value, const char* key, const QString& path) {
    const double number = value.toDouble();
    if (!value.isDouble() || std::floor(number) != number || std::abs(number) > 9.2e18)
        throw Mismatch{QStringLiteral("typeMismatch: \"%1\" in %2 is not an integer").arg(key, path)};
    // toInteger() keeps integers above 2^53 exact, where the double may already be rounded; the
    // cast is only the fallback.
    return value.toInteger(static_cast<qint64>(number));
}

// A time in the uploaded file: between its start and the longest file that can be sent. Anything
// else is not a time of that file, and arithmetic on it could overflow.
qint64 time(const QJsonValue& value, const char* key, const QString& path) {
    // Both ends are allowed: 0 and maxDurationMs pass, -1 fails.
    const qint64 ms = integer(value, key, path);
    if (ms < 0 || ms > WAVExport::maxDurationMs)
        throw Mismatch{QStringLiteral("valueOutOfRange: \"%1\" in %2 is %3").arg(key, path).arg(ms)};
    return ms;
}

std::optional<QString> optionalString(const QJsonObject& object, const char* key, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(key));
    // Missing and null both mean no value, but a value of another type still fails the whole
    // answer.
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return string(value, key, path);
}

std::optional<qint64> optionalTime(const QJsonObject& object, const char* key, const QString& path) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return time(value, key, path);
}

// The service's own words on a failed job, as much of them as an HTTP error's body gives.
std::optional<QString> description(const QJsonObject& object, const char* key, const QString& path) {
    const std::optional<QString> text = optionalString(object, key, path);
    return text ? std::optional(text->left(500)) : std::nullopt;
}

// A language code; a longer string names no language and is taken as none.
std::optional<QString> language(const QJsonObject& object, const char* key, const QString& path) {
    // Only the length is forgiven: a language that is a number still makes the answer unreadable.
    const std::optional<QString> code = optionalString(object, key, path);
    return code && code->size() <= 35 ? code : std::nullopt;
}

// T is named by the caller because it cannot be deduced; the decoder returns a plain T, which
// becomes the successful outcome.
template <typename T, typename Decode>
zenthaccess::Outcome<T, BatchError> decoded(const QByteArray& data, BatchProvider provider, Decode decode) {
    try {
        return decode(object(data));
    } catch (const Mismatch& mismatch) {
        return BatchError::unreadableResponse(provider, mismatch.what.left(200));
    }
}

} // namespace

// Checks only that the id is a string, so an empty one passes; SonioxBatch::isUsableID() is the
// test for use in a path.
zenthaccess::Outcome<IDResponse, BatchError> decodeID(const QByteArray& data, BatchProvider provider) {
    return decoded<IDResponse>(data, provider, [](const QJsonObject& top) {
        const QString path = QStringLiteral("the answer");
        return IDResponse{string(required(top, "id", path), "id", path)};
    });
}

zenthaccess::Outcome<Transcription, BatchError> decodeTranscription(const QByteArray& data,
                                                                    BatchProvider provider) {
    return decoded<Transcription>(data, provider, [](const QJsonObject& top) {
        const QString path = QStringLiteral("the answer");
        Transcription transcription;
        transcription.id = string(required(top, "id", path), "id", path);
        // Any string is accepted as a status, so a word unknown to this client does not make the
        // answer unreadable.
        transcription.status = string(required(top, "status", path), "status", path);
        transcription.audioDurationMs = optionalTime(top, "audio_duration_ms", path);
        transcription.errorType = description(top, "error_type", path);
        transcription.errorMessage = description(top, "error_message", path);
        return transcription;
    });
}

zenthaccess::Outcome<Transcript, BatchError> decodeTranscript(const QByteArray& data,
                                                              BatchProvider provider) {
    return decoded<Transcript>(data, provider, [](const QJsonObject& top) {
        const QJsonValue list = required(top, "tokens", QStringLiteral("the answer"));
        if (!list.isArray()) throw Mismatch{QStringLiteral("typeMismatch: \"tokens\" is not an array")};
        Transcript transcript;
        const QJsonArray array = list.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // The index goes into the messages, as in tokens[3]. One bad token fails the whole
            // transcript; none is skipped.
            const QString path = QStringLiteral("tokens[%1]").arg(i);
            if (!array.at(i).isObject())
                throw Mismatch{QStringLiteral("typeMismatch: %1 is not an object").arg(path)};
            const QJsonObject entry = array.at(i).toObject();
            SonioxBatch::Token token;
            token.text = string(required(entry, "text", path), "text", path);
            // Each time is range-checked before the two are compared: start 500 with end 480 gives
            // an end of 500, while an end of -1 fails.
            token.startMs = time(required(entry, "start_ms", path), "start_ms", path);
            // A token that ends before it starts is cut to its start.
            token.endMs = std::max(token.startMs, time(required(entry, "end_ms", path), "end_ms", path));
            token.speaker = optionalString(entry, "speaker", path);
            token.language = language(entry, "language", path);
            transcript.tokens.append(std::move(token));
        }
        return transcript;
    });
}

} // namespace batchtranscription::SonioxAnswers
