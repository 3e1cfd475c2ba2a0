/*
 * Joins action items with their meetings and assignees in memory, then sorts the result for
 * display. The one-off read and the observation both go through the same function taking a
 * connection, so they agree on content and order. The other methods set a task's done state or
 * read the rows of a single meeting, unsorted and without looking at the trash.
 */
#include "Storage/TaskList.h"

#include "Sql/Record.h"
#include "Storage/AppDatabase.h"

#include <QHash>
#include <algorithm>

namespace storage {

namespace {

// Whether `a` is listed before `b`: open before done; open by due date (none last), then older
// meeting; done by newer meeting.
bool listedBefore(const TaskListItem& a, const TaskListItem& b) {
    if (a.task.done != b.task.done) return !a.task.done;
    // Due dates play no part once both tasks are done.
    if (a.task.done) return a.meeting.startedAt > b.meeting.startedAt;
    const auto& dueA = a.task.dueDate;
    const auto& dueB = b.task.dueDate;
    // Exactly one has a due date, and that one goes first. Past this line either both have one or
    // neither does.
    if (dueA.has_value() != dueB.has_value()) return dueA.has_value();
    if (dueA && *dueA != *dueB) return *dueA < *dueB;
    // Strict comparison: equal items must give false both ways, or the sort's behaviour is
    // undefined.
    return a.meeting.startedAt < b.meeting.startedAt;
}

} // namespace

QList<TaskListItem> AppDatabase::tasks(sql::Connection& db) {
    QHash<QUuid, Meeting> meetings;
    for (Meeting& meeting :
         sql::fetchAll<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL")))
        meetings.insert(meeting.id, std::move(meeting));
    QHash<QUuid, Contact> contacts;
    for (Contact& contact : sql::fetchAllOf<Contact>(db))
        contacts.insert(contact.id, std::move(contact));

    QList<TaskListItem> items;
    for (ActionItem& task : sql::fetchAll<ActionItem>(db, QStringLiteral("SELECT * FROM actionItem"))) {
        const auto meeting = meetings.constFind(task.meetingId);
        if (meeting == meetings.constEnd()) continue; // in the trash
        std::optional<Contact> assignee;
        // An assignee id without a contact row leaves the assignee empty; the task is still
        // listed.
        if (task.assigneeContactId) {
            const auto contact = contacts.constFind(*task.assigneeContactId);
            if (contact != contacts.constEnd()) assignee = *contact;
        }
        // The meeting is copied, not moved, because further tasks may belong to it.
        items.append({std::move(task), *meeting, std::move(assignee)});
    }
    // Stable, so items that tie keep the order in which the query returned them.
    std::stable_sort(items.begin(), items.end(), listedBefore);
    return items;
}

QList<TaskListItem> AppDatabase::allTasks() {
    return writer().read([](sql::Connection& db) { return tasks(db); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeTasks(std::function<void(const QList<TaskListItem>&)> onValue, sql::Scheduler scheduler,
                          std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<TaskListItem>>(
        sharedWriter(), [](sql::Connection& db) { return tasks(db); }, std::move(scheduler),
        std::move(onValue), std::move(onError));
}

void AppDatabase::setTaskDone(const QUuid& id, bool done) {
    writer().write([&](sql::Connection& db) {
        // An id that matches no row changes nothing and raises no error.
        db.execute(QStringLiteral("UPDATE actionItem SET done = ? WHERE id = ?"), sql::args(done, id));
    });
}

QList<ActionItem> AppDatabase::tasks(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchAll<ActionItem>(db, QStringLiteral("SELECT * FROM actionItem WHERE meetingId = ?"),
                                         sql::args(meetingId));
    });
}

QList<Decision> AppDatabase::decisions(const QUuid& meetingId) {
    return writer().read([&](sql::Connection& db) {
        return sql::fetchAll<Decision>(db, QStringLiteral("SELECT * FROM decision WHERE meetingId = ?"),
                                       sql::args(meetingId));
    });
}

} // namespace storage
