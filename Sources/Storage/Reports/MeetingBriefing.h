#pragma once

#include "Storage/Meetings/MeetingRecords.h"
#include "Storage/People/Contact.h"
#include "Storage/People/TaskRecords.h"

#include <QList>
#include <QString>
#include <QUuid>
#include <optional>

namespace storage {

// What the user should know before a meeting with the given invitees: the known people among
// them, the earlier meetings with them, the tasks still open and what was decided. Computed on
// every call, never stored.
struct MeetingBriefing {
    // One invitee as the calendar event lists it.
    struct Invitee {
        QString name;
        std::optional<QString> email{};
    };
    struct LastMeeting {
        Meeting meeting;
        std::optional<QString> brief{}; // the meeting's short summary as one line
        QUuid id() const { return meeting.id; }
        bool operator==(const LastMeeting&) const = default;
    };
    struct OpenTask {
        ActionItem task;
        QString owner; // name of the contact through whose history the task was found
        Meeting meeting;
        QUuid id() const { return task.id; }
        bool operator==(const OpenTask&) const = default;
    };
    struct Agreement {
        Decision decision;
        Meeting meeting;
        QUuid id() const { return decision.id; }
        bool operator==(const Agreement&) const = default;
    };

    QList<Contact> people;
    QList<LastMeeting> lastMeetings; // latest first
    QList<OpenTask> openTasks;       // earliest due first, undated last, then older meeting first
    QList<Agreement> agreements;     // latest meeting first, at most 6

    // People alone do not make a briefing worth showing.
    bool isEmpty() const { return lastMeetings.isEmpty() && openTasks.isEmpty() && agreements.isEmpty(); }
    bool operator==(const MeetingBriefing&) const = default;

    // The contacts the invitees stand for, in invitee order, each once, never the self contact.
    // An address match wins over a name match; the first fitting contact of `contacts` wins.
    static QList<Contact> contacts(const QList<Invitee>& invitees, const QList<Contact>& contacts);

    // The meeting's short summary section as one line without bold markers; none when empty.
    static std::optional<QString> brief(const Meeting& meeting);
};

} // namespace storage
