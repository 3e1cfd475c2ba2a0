#include "Storage/People/TaskList.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordReader.h"

#include <QHash>
#include <algorithm>
#include <numeric>

namespace storage {

namespace {

// What the list order looks at, taken from the records once instead of on every comparison.
struct SortKey {
    bool done;
    bool hasDue;
    qint64 due;
    qint64 started;
};

// Whether `a` is listed before `b`: open before done; open by due date (none last), then older
// meeting; done by newer meeting.
bool listedBefore(const SortKey& a, const SortKey& b) {
    if (a.done != b.done) return !a.done;
    if (a.done) return a.started > b.started;
    if (a.hasDue != b.hasDue) return a.hasDue;
    if (a.hasDue && a.due != b.due) return a.due < b.due;
    return a.started < b.started;
}

} // namespace

QList<TaskListItem> AppDatabase::tasks(sql::Connection& db) {
    QList<Meeting> meetingList =
        fetchRecords<Meeting>(db, QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL"));
    QHash<QUuid, Meeting> meetings;
    meetings.reserve(meetingList.size());
    for (Meeting& meeting : meetingList)
        meetings.insert(meeting.id, std::move(meeting));
    meetingList.clear();
    QHash<QUuid, Contact> contacts;
    for (Contact& contact : sql::fetchAllOf<Contact>(db))
        contacts.insert(contact.id, std::move(contact));

    // The tasks with what the order needs; the list items are made once, in their order.
    struct Entry {
        ActionItem task;
        const Meeting* meeting;
        const Contact* assignee;
        SortKey key;
    };
    QList<Entry> entries;
    QList<ActionItem> tasks = fetchRecords<ActionItem>(db, QStringLiteral("SELECT * FROM actionItem"));
    entries.reserve(tasks.size());
    for (ActionItem& task : tasks) {
        const auto meeting = meetings.constFind(task.meetingId);
        if (meeting == meetings.constEnd()) continue; // in the trash
        const Contact* assignee = nullptr;
        if (task.assigneeContactId) {
            const auto contact = contacts.constFind(*task.assigneeContactId);
            if (contact != contacts.constEnd()) assignee = &*contact;
        }
        // Stored dates are valid, so comparing instants compares the dates.
        const SortKey key{task.done, task.dueDate.has_value(),
                          task.dueDate ? task.dueDate->toMSecsSinceEpoch() : 0,
                          meeting->startedAt.toMSecsSinceEpoch()};
        entries.append({std::move(task), &*meeting, assignee, key});
    }
    tasks.clear();
    QList<qsizetype> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&entries](qsizetype a, qsizetype b) {
        return listedBefore(entries[a].key, entries[b].key);
    });
    QList<TaskListItem> items;
    items.reserve(entries.size());
    for (const qsizetype i : order) {
        Entry& entry = entries[i];
        items.append({std::move(entry.task), *entry.meeting,
                      entry.assignee ? std::optional<Contact>(*entry.assignee) : std::nullopt});
    }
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
