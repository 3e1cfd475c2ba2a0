#pragma once

#include "LiveTranscription/TranscriptSegment.h"

#include <QMetaType>
#include <QString>
#include <optional>
#include <variant>

namespace livetranscription {

// The state an engine reports. Equality compares the kind and its payload.
struct LiveConnectionStatus {
    enum class Kind { preparing, reconnecting, failed, connected, finished };

    Kind kind = Kind::preparing;
    QString text;    // preparing: shown to the user; reconnecting: the reason; failed: the user-facing text
    int attempt = 0; // reconnecting only

    static LiveConnectionStatus preparing(const QString& text) { return {Kind::preparing, text, 0}; }
    static LiveConnectionStatus reconnecting(int attempt, const QString& reason) {
        return {Kind::reconnecting, reason, attempt};
    }
    static LiveConnectionStatus failed(const QString& text) { return {Kind::failed, text, 0}; }
    static LiveConnectionStatus connected() { return {Kind::connected, {}, 0}; }
    static LiveConnectionStatus finished() { return {Kind::finished, {}, 0}; }

    bool operator==(const LiveConnectionStatus&) const = default;
};

// The events of a transcriber's stream.
struct FinalSegment { // a segment that will not change any more
    TranscriptSegment segment;
    bool operator==(const FinalSegment&) const = default;
};
struct VolatileSegment { // the track's current preview; absent clears it
    std::optional<TranscriptSegment> segment;
    bool operator==(const VolatileSegment&) const = default;
};
struct StatusChange {
    LiveConnectionStatus status;
    bool operator==(const StatusChange&) const = default;
};
struct TranscriptGap { // audio of the track in this span was not transcribed
    qint64 startMs = 0;
    qint64 endMs = 0;
    bool operator==(const TranscriptGap&) const = default;
};

using LiveTranscriptionEvent = std::variant<FinalSegment, VolatileSegment, StatusChange, TranscriptGap>;

// Readable events in test output and logs (no transcript text: it is personal data).
QString describe(const LiveTranscriptionEvent& event);

} // namespace livetranscription

Q_DECLARE_METATYPE(livetranscription::LiveTranscriptionEvent)
