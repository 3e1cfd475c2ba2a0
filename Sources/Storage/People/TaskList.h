#pragma once

#include "Storage/Database/SharedRecord.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QUuid>
#include <optional>

namespace storage {

// One row of the library-wide task list: the task with its meeting (never one in the trash) and
// its assignee (absent without one, or when the contact is gone). The tasks of one meeting share
// its record. Equal when all three records are equal over every column.
struct TaskListItem {
    ActionItem task;
    SharedRecord<Meeting> meeting;
    std::optional<Contact> assignee;

    QUuid id() const { return task.id; }
    bool operator==(const TaskListItem&) const = default;
};

} // namespace storage
