#pragma once

#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QUuid>

namespace storage {

// What the person page shows of one contact: the meetings the person took part in, newest
// first, each with the person's tasks and all decisions of that meeting. Computed on every read,
// never stored.
struct PersonHistory {
    struct Entry {
        Meeting meeting;
        QList<ActionItem> tasks;   // assigned to the person in this meeting, done ones included
        QList<Decision> decisions; // every decision of this meeting, whoever it is attributed to
        QUuid id() const { return meeting.id; }
        bool operator==(const Entry&) const = default;
    };
    // An open task of the person with the meeting it came from.
    struct OpenTask {
        ActionItem task;
        Meeting meeting;
        bool operator==(const OpenTask&) const = default;
    };

    Contact contact;
    QList<Entry> entries; // latest meeting start first

    // The open tasks of all entries, earliest due date first (no due date last), then older
    // meeting first; ties keep the entries' order.
    QList<OpenTask> openTasks() const;

    bool operator==(const PersonHistory&) const = default;
};

} // namespace storage
