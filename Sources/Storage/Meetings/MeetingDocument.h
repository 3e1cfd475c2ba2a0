#pragma once

#include "Sql/ValueObservation.h"
#include "Storage/Library/OrganisationRecords.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/Meetings/TranscriptRecords.h"
#include "Storage/People/Contact.h"

#include <QList>
#include <QString>
#include <optional>

namespace storage {

// Everything a view reads of one meeting, as one value compared field by field.
struct MeetingDocument {
    // One transcript line: a stored segment with the resolved name of whoever said it.
    // Identified by the segment's id.
    struct Line {
        Line() = default;
        // Without `displayName` the line shows its `speakerName`.
        Line(Segment segment, QString speakerName, bool isSelf,
             std::optional<QString> displayName = std::nullopt)
            : segment(std::move(segment)), speakerName(std::move(speakerName)), isSelf(isSelf),
              displayName(displayName ? std::move(*displayName) : this->speakerName) {}

        Segment segment{};
        // Stable and unlocalized: the contact's name, the fallback name, or "Hinweis" on markers.
        QString speakerName{};
        bool isSelf = false;
        // Localized, with "(unbekannt)" for speakers the user marked unknown.
        QString displayName{};

        const QUuid& id() const { return segment.id; }
        bool operator==(const Line&) const = default;
    };

    Meeting meeting{};
    std::optional<Area> area{}; // the meeting's area, else its project's area
    std::optional<Project> project{};
    QList<Tag> tags{};                // by name under the tag collation
    QList<Contact> participants{};    // most talk first, then by name
    QList<AudioTrackRecord> tracks{}; // by kind: "mic" before "system"
    QList<Line> lines{};              // non-echo segments by start time
    QList<Attachment> attachments{};  // oldest first
    QList<Invitee> invitees{};        // by name

    bool operator==(const MeetingDocument&) const = default;
};

} // namespace storage
