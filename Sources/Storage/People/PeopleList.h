#pragma once

#include "Storage/People/Contact.h"

#include <QDateTime>
#include <QHashFunctions>
#include <optional>

namespace storage {

// One row of the people list: a contact with its meeting count, open tasks and last meeting.
// Computed on every read, never stored.
struct PersonListItem {
    Contact contact{};
    qint64 meetingCount = 0;                  // meetings outside the trash (AppDatabase::meetingIDs)
    qint64 openTaskCount = 0;                 // undone tasks assigned to the person, outside the trash
    std::optional<QDateTime> lastMeetingAt{}; // latest startedAt of those meetings

    QUuid id() const { return contact.id; }
    bool operator==(const PersonListItem&) const = default;
};

size_t qHash(const PersonListItem& item, size_t seed = 0);

} // namespace storage
