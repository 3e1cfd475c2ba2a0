#include "Storage/People/PersonHistory.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"

#include <QHash>
#include <QSet>
#include <algorithm>

namespace storage {

QList<PersonHistory::OpenTask> PersonHistory::openTasks() const {
    QList<OpenTask> open;
    for (const Entry& entry : entries) {
        for (const ActionItem& task : entry.tasks) {
            if (!task.done) open.append({task, entry.meeting});
        }
    }
    // No due date ranks after every date.
    std::stable_sort(open.begin(), open.end(), [](const OpenTask& a, const OpenTask& b) {
        if (a.task.dueDate.has_value() != b.task.dueDate.has_value()) return a.task.dueDate.has_value();
        if (a.task.dueDate && *a.task.dueDate != *b.task.dueDate) return *a.task.dueDate < *b.task.dueDate;
        return a.meeting.startedAt < b.meeting.startedAt;
    });
    return open;
}

std::optional<PersonHistory> AppDatabase::personHistory(const QUuid& contactId, sql::Connection& db) {
    std::optional<Contact> contact = sql::fetchOne<Contact>(
        db, QStringLiteral("SELECT * FROM contact WHERE id = ?"), sql::args(contactId));
    if (!contact) return std::nullopt;

    const QSet<QUuid> personMeetings = meetingIDs(contactId, db);
    const sql::Value idList = sql::uuidList(QList<QUuid>(personMeetings.begin(), personMeetings.end()));
    const QList<Meeting> meetings = sql::fetchAll<Meeting>(
        db,
        QStringLiteral("SELECT * FROM meeting WHERE id IN (SELECT uuid_blob(value) FROM json_each(?)) "
                       "ORDER BY startedAt DESC"),
        sql::args(idList));

    QHash<QUuid, QList<ActionItem>> tasksByMeeting;
    for (const ActionItem& task :
         sql::fetchAll<ActionItem>(db, QStringLiteral("SELECT * FROM actionItem WHERE assigneeContactId = ?"),
                                   sql::args(contactId)))
        tasksByMeeting[task.meetingId].append(task);

    QHash<QUuid, QList<Decision>> decisionsByMeeting;
    for (const Decision& decision : sql::fetchAll<Decision>(
             db,
             QStringLiteral(
                 "SELECT * FROM decision WHERE meetingId IN (SELECT uuid_blob(value) FROM json_each(?))"),
             sql::args(idList)))
        decisionsByMeeting[decision.meetingId].append(decision);

    PersonHistory history{*contact, {}};
    history.entries.reserve(meetings.size());
    for (const Meeting& meeting : meetings)
        history.entries.append(
            {meeting, tasksByMeeting.value(meeting.id), decisionsByMeeting.value(meeting.id)});
    return history;
}

std::optional<PersonHistory> AppDatabase::personHistory(const QUuid& contactId) {
    return writer().read([&](sql::Connection& db) { return personHistory(contactId, db); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observePersonHistory(const QUuid& contactId,
                                  std::function<void(const std::optional<PersonHistory>&)> onValue,
                                  sql::Scheduler scheduler, std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<std::optional<PersonHistory>>(
        sharedWriter(), [contactId](sql::Connection& db) { return personHistory(contactId, db); },
        std::move(scheduler), std::move(onValue), std::move(onError));
}

} // namespace storage
