#include "TranscriptSegment.h"

#include <cmath>

namespace livetranscription {

namespace {

std::optional<qint64> integer(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    if (std::trunc(number) != number || std::abs(number) > 9.0e15) return std::nullopt;
    return static_cast<qint64>(number);
}

// Absent or null reads as absent; any other type than a string makes the whole value unreadable.
bool optionalText(const QJsonObject& object, const char* key, std::optional<QString>* out) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    if (!value.isString()) return false;
    *out = value.toString();
    return true;
}

} // namespace

QJsonObject TranscriptSegment::toJson() const {
    QJsonObject object{{"id", id.toString(QUuid::WithoutBraces).toUpper()},
                       {"track", audiocapture::toString(track)},
                       {"startMs", startMs},
                       {"endMs", endMs},
                       {"text", text}};
    if (speaker) object.insert(QStringLiteral("speaker"), *speaker);
    if (language) object.insert(QStringLiteral("language"), *language);
    return object;
}

std::optional<TranscriptSegment> TranscriptSegment::fromJson(const QJsonObject& object) {
    TranscriptSegment segment;
    const QJsonValue id = object.value(QLatin1String("id"));
    if (!id.isString()) return std::nullopt;
    segment.id = QUuid::fromString(id.toString());
    if (segment.id.isNull()) return std::nullopt;
    const QJsonValue track = object.value(QLatin1String("track"));
    const auto kind = track.isString()
                          ? audiocapture::fromString(track.toString(), std::type_identity<TrackKind>())
                          : std::nullopt;
    if (!kind) return std::nullopt;
    segment.track = *kind;
    const auto start = integer(object.value(QLatin1String("startMs")));
    const auto end = integer(object.value(QLatin1String("endMs")));
    if (!start || !end) return std::nullopt;
    segment.startMs = *start;
    segment.endMs = *end;
    const QJsonValue text = object.value(QLatin1String("text"));
    if (!text.isString()) return std::nullopt;
    segment.text = text.toString();
    if (!optionalText(object, "speaker", &segment.speaker)) return std::nullopt;
    if (!optionalText(object, "language", &segment.language)) return std::nullopt;
    return segment;
}

} // namespace livetranscription
