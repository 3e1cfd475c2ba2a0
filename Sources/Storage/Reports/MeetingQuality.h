#pragma once

#include "Storage/Reports/MeetingDiagnostics.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

class AppDatabase;

// Figures about one stored meeting: times, counts and flags only, never text or names. Every
// "seconds" figure is summed in milliseconds and cut to whole seconds at the end.
struct MeetingQuality {
    struct Track {
        QString kind; // "mic" or "system"
        qint64 audioSeconds = 0;
        qint64 segments = 0; // echo segments included
        qint64 speechSeconds = 0;
        // Pauses: between neighbouring segments and, when the track's audio is known, from its
        // start to the first segment and from the last one to its end.
        qint64 longestGapSeconds = 0;
        qint64 gapsOver30s = 0;
        qint64 segmentsOver30s = 0;
        qint64 longestSegmentSeconds = 0;
        qint64 echoSegments = 0;
        bool operator==(const Track&) const = default;
    };

    QList<Track> tracks;             // "mic", then "system"
    qint64 meetingTrackSpeakers = 0; // distinct speakers on "system"
    qint64 otherParticipants = 0;
    qint64 invitees = 0;
    double speakerChangeRate = 0; // share of neighbouring "system" segments with different speakers
    qint64 overlapSeconds = 0;    // "mic" and "system" speaking at once, pair by pair
    qint64 unassignedSpeakers = 0;
    std::optional<qint64> minutesToConfirmation; // from the end to the speaker confirmation
    bool hasSummary = false;
    qint64 tasks = 0;
    qint64 tasksWithPerson = 0;
    qint64 decisions = 0;
    std::optional<MeetingDiagnostics> diagnostics;

    bool operator==(const MeetingQuality&) const = default;

    // Nothing when no meeting has the id. Reads the meeting, then everything else in a second
    // read; writes nothing. Throws the database's errors. Any thread.
    static std::optional<MeetingQuality> measure(AppDatabase& database, const QUuid& meetingId);
};

} // namespace storage
