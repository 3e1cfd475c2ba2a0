#pragma once

#include "Storage/Database/SharedRecord.h"
#include "Storage/Library/OrganisationRecords.h"
#include "Storage/Meetings/MeetingRecords.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// One meeting as the lists show it. Identified by the meeting's id; compared field by field.
struct MeetingListItem {
    // In the meeting list without its long texts: the notes are empty, and so is the summary when
    // there is one (meeting() and meetingDocument() read them). Held by reference: the meeting
    // list, the task list and the records kept between reads share one copy of each meeting.
    SharedRecord<Meeting> meeting{};
    std::optional<QString> projectName{};
    // The meeting's own area, or its project's area when it names none.
    std::optional<QString> areaName{};
    QList<Tag> tags{}; // by name in plain text order (NFC code points, case-sensitive)
    // Everyone who took part: participant rows and the contacts of the meeting's speakers.
    QSet<QUuid> participantIDs{};
    // Whether any speaker has a line of its own (echoes aside): without one there is nobody to assign.
    // Read only for a meeting that can still wait for its speakers (finished, not in the trash, not
    // confirmed, no summary); false for every other.
    bool hasSpeakers = false;

    const QUuid& id() const { return meeting->id; }
    bool operator==(const MeetingListItem&) const = default;
};

inline size_t qHash(const MeetingListItem& item, size_t seed = 0) {
    const auto optionalHash = [](const std::optional<QString>& text) {
        return text ? qHashMulti(0, true, *text) : qHashMulti(0, false);
    };
    // The set hashes independently of its iteration order, as its equality does.
    return qHashMulti(seed, item.meeting.get(), optionalHash(item.projectName), optionalHash(item.areaName),
                      item.tags, item.participantIDs, item.hasSpeakers);
}

} // namespace storage
