#pragma once

#include "Storage/Database/SharedRecord.h"
#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QUuid>
#include <optional>

namespace storage {

// One row of the library-wide task list: the task with its meeting (never one in the trash) and
// its assignee (absent without one, or when the contact is gone). All three are held by
// reference: the tasks of one meeting share its record, the tasks of one person the contact,
// and a task unchanged since the last read the record read then, so that a list of 100 000
// tasks is small and quick to make and copy. Equal when all three records are equal over every
// column.
struct TaskListItem {
    SharedRecord<ActionItem> task;
    SharedRecord<Meeting> meeting; // without its long texts, as in the meeting list
    OptionalSharedRecord<Contact> assignee;

    QUuid id() const { return task->id; }
    bool operator==(const TaskListItem&) const = default;
};

} // namespace storage
