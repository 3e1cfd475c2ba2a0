#pragma once

#include "AudioCapture/TrackKind.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QUuid>
#include <cstdint>
#include <optional>

namespace audiocapture {

// The record of one capture session, stored as "session.json" in the session's folder.
// JSON: the field names below, dates as ISO 8601 text in UTC with milliseconds
// ("2026-03-01T09:30:00.000Z"; read also without a fraction or with another zone), ids as
// upper-case UUID text, the state and the track kinds as their texts; absent optionals are left out.
struct RecordingManifest {
    enum class State { recording, finished, interrupted };

    struct Track {
        TrackKind kind = TrackKind::mic;
        QString fileName;
        std::optional<std::int64_t> frames;        // 16 kHz frames written
        std::optional<std::int64_t> startOffsetMs; // where the track starts on the session's time line

        bool operator==(const Track&) const = default;
    };

    QUuid id; // also the session's folder; a meeting's first session carries the meeting's id
    QDateTime startedAt;
    std::optional<QDateTime> endedAt;
    State state = State::recording;
    QList<Track> tracks;
    std::optional<QDateTime> audioDeletedAt;
    // When the audio came into the library, where that is not its end: an imported file's import.
    std::optional<QDateTime> receivedAt;
    // An imported file's length as it declares it, where less than that could be read, in ms.
    std::optional<std::int64_t> declaredMs;
    std::optional<QUuid> partOf; // the stored meeting this session continues

    QByteArray toJson() const;
    // Nothing when the text is not a manifest (missing fields, wrong types, unknown texts).
    static std::optional<RecordingManifest> fromJson(const QByteArray& json);

    bool operator==(const RecordingManifest&) const = default;
};

QString toString(RecordingManifest::State state);
std::optional<RecordingManifest::State> fromString(const QString& text,
                                                   std::type_identity<RecordingManifest::State>);

// The id as the folder name and JSON text use it: upper-case, hyphenated, no braces.
QString uuidText(const QUuid& id);

} // namespace audiocapture
