#pragma once

#include "AudioCapture/TrackKind.h"

#include <QJsonObject>
#include <QString>
#include <QUuid>
#include <optional>

namespace livetranscription {

using audiocapture::TrackKind;

// One transcribed stretch of one track. Engines count the times from the start of their own audio,
// the transcript model from the meeting's start.
struct TranscriptSegment {
    QUuid id;
    TrackKind track = TrackKind::mic;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
    std::optional<QString> speaker;  // the engine's speaker label
    std::optional<QString> language; // language code of the text

    bool operator==(const TranscriptSegment&) const = default;

    // "id" (upper-case UUID text), "track", "startMs", "endMs", "text"; "speaker" and "language"
    // only when present.
    QJsonObject toJson() const;
    // Nothing when a required key is missing or has another type; absent optional keys (or null)
    // read as absent.
    static std::optional<TranscriptSegment> fromJson(const QJsonObject& object);
};

} // namespace livetranscription
