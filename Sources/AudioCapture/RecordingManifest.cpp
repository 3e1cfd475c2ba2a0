/*
 * Turns a capture session's manifest into JSON text and back. Writing goes through small text
 * helpers for dates, ids and enum values; reading goes through matching helpers that return
 * nothing for a value they can't use. fromJson() is all or nothing: one bad value, even in an
 * optional field or a single track, refuses the whole manifest. The code holds no state and
 * touches no file, so both directions only have to agree on keys and texts.
 */
#include "RecordingManifest.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace audiocapture {

namespace {

QString dateText(const QDateTime& date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Whatever zone the text names, the result is UTC: "2026-03-01T11:30:00.000+02:00" comes back as
// 09:30 UTC. Text without a zone counts as local time before the conversion.
std::optional<QDateTime> readDate(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
    if (!date.isValid()) return std::nullopt;
    return date.toUTC();
}

std::optional<QUuid> readUuid(const QJsonValue& value) {
    if (!value.isString()) return std::nullopt;
    const QUuid id = QUuid::fromString(value.toString());
    // QUuid reports text it can't parse as the null id, so this check is what catches malformed
    // ids.
    if (id.isNull()) return std::nullopt;
    return id;
}

std::optional<std::int64_t> readInteger(const QJsonValue& value) {
    if (!value.isDouble()) return std::nullopt;
    const double number = value.toDouble();
    // The round trip through an integer refuses fractions: 1500 stays 1500 and passes, 1500.5
    // becomes 1500 and differs. Negative whole numbers pass.
    if (number != static_cast<double>(static_cast<std::int64_t>(number))) return std::nullopt;
    return static_cast<std::int64_t>(number);
}

// An optional field: absent or null is fine, a present value must read.
template <typename T, typename Read>
bool readOptional(const QJsonObject& object, const char* key, std::optional<T>& out, Read read) {
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return true;
    // A failed read leaves the field empty, so has_value() doubles as the success flag: "frames":
    // "12" is a string, gives false and makes fromJson() give up instead of treating the field as
    // absent.
    out = read(value);
    return out.has_value();
}

} // namespace

QString uuidText(const QUuid& id) {
    // QUuid writes lower-case hex digits; readUuid() takes either case, but a folder name built
    // from this text depends on it.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// These texts are the stored format: changing one makes manifests already written with it
// unreadable.
QString toString(RecordingManifest::State state) {
    switch (state) {
    case RecordingManifest::State::recording:
        return QStringLiteral("recording");
    case RecordingManifest::State::finished:
        return QStringLiteral("finished");
    case RecordingManifest::State::interrupted:
        return QStringLiteral("interrupted");
    }
    return {};
}

// The unused second parameter only selects the overload, since the return type can't. Matching
// goes through toString(), so the two directions can't drift apart, and it is case-sensitive. A
// new state must also join the list here, or it can be written but not read.
std::optional<RecordingManifest::State> fromString(const QString& text,
                                                   std::type_identity<RecordingManifest::State>) {
    for (auto state : {RecordingManifest::State::recording, RecordingManifest::State::finished,
                       RecordingManifest::State::interrupted})
        if (toString(state) == text) return state;
    return std::nullopt;
}

QByteArray RecordingManifest::toJson() const {
    QJsonObject object;
    object.insert(QStringLiteral("id"), uuidText(id));
    object.insert(QStringLiteral("startedAt"), dateText(startedAt));
    // A date past what the text can hold would be written empty and make the manifest unreadable.
    if (endedAt && endedAt->isValid()) object.insert(QStringLiteral("endedAt"), dateText(*endedAt));
    object.insert(QStringLiteral("state"), toString(state));
    QJsonArray trackArray;
    for (const Track& track : tracks) {
        QJsonObject entry;
        entry.insert(QStringLiteral("kind"), toString(track.kind));
        entry.insert(QStringLiteral("fileName"), track.fileName);
        // Absent while a session records, because RecordingSession fills the count in at stop().
        // The cast avoids an ambiguous QJsonValue constructor where std::int64_t is long and
        // qint64 is long long.
        if (track.frames) entry.insert(QStringLiteral("frames"), static_cast<qint64>(*track.frames));
        if (track.startOffsetMs)
            entry.insert(QStringLiteral("startOffsetMs"), static_cast<qint64>(*track.startOffsetMs));
        trackArray.append(entry);
    }
    object.insert(QStringLiteral("tracks"), trackArray);
    if (audioDeletedAt && audioDeletedAt->isValid()) object.insert(QStringLiteral("audioDeletedAt"), dateText(*audioDeletedAt));
    if (partOf) object.insert(QStringLiteral("partOf"), uuidText(*partOf));
    if (receivedAt) object.insert(QStringLiteral("receivedAt"), dateText(*receivedAt));
    if (declaredMs) object.insert(QStringLiteral("declaredMs"), qint64(*declaredMs));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

std::optional<RecordingManifest> RecordingManifest::fromJson(const QByteArray& json) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
    const QJsonObject object = document.object();

    RecordingManifest manifest;
    const auto id = readUuid(object.value(QLatin1String("id")));
    const auto startedAt = readDate(object.value(QLatin1String("startedAt")));
    // A missing or non-string state becomes an empty string here, which matches no state and is
    // refused below. An empty track array, by contrast, is accepted.
    const auto state = fromString(object.value(QLatin1String("state")).toString(),
                                  std::type_identity<RecordingManifest::State>{});
    const QJsonValue tracks = object.value(QLatin1String("tracks"));
    if (!id || !startedAt || !state || !tracks.isArray()) return std::nullopt;
    manifest.id = *id;
    manifest.startedAt = *startedAt;
    manifest.state = *state;
    if (!readOptional(object, "endedAt", manifest.endedAt, readDate) ||
        !readOptional(object, "audioDeletedAt", manifest.audioDeletedAt, readDate) ||
        !readOptional(object, "partOf", manifest.partOf, readUuid) ||
        !readOptional(object, "receivedAt", manifest.receivedAt, readDate) ||
        !readOptional(object, "declaredMs", manifest.declaredMs, readInteger))
        return std::nullopt;

    for (const QJsonValue& value : tracks.toArray()) {
        if (!value.isObject()) return std::nullopt;
        const QJsonObject entry = value.toObject();
        Track track;
        const auto kind =
            fromString(entry.value(QLatin1String("kind")).toString(), std::type_identity<TrackKind>{});
        // Checked as a value first, because toString() alone would quietly turn a number into an
        // empty file name.
        const QJsonValue fileName = entry.value(QLatin1String("fileName"));
        if (!kind || !fileName.isString()) return std::nullopt;
        track.kind = *kind;
        track.fileName = fileName.toString();
        if (!readOptional(entry, "frames", track.frames, readInteger) ||
            !readOptional(entry, "startOffsetMs", track.startOffsetMs, readInteger))
            return std::nullopt;
        manifest.tracks.append(track);
    }
    // Keys this function doesn't know are ignored, so reading a manifest and saving it again drops
    // them.
    return manifest;
}

} // namespace audiocapture
