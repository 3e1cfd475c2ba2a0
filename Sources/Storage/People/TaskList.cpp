#include "Storage/People/TaskList.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/RecordReader.h"

#include <QHash>
#include <algorithm>

namespace storage {

namespace {

// What the list order looks at, taken from the records once: open before done; open by due date
// (none last), then older meeting; done by newer meeting; equal ones in the order read.
struct SortKey {
    bool done;
    bool hasDue;
    qint64 due;
    qint64 started;
    qsizetype read; // position in the order read, which makes the sort stable

    bool operator<(const SortKey& b) const {
        const SortKey& a = *this;
        if (a.done != b.done) return !a.done;
        if (a.done) {
            if (a.started != b.started) return a.started > b.started;
        } else {
            if (a.hasDue != b.hasDue) return a.hasDue;
            if (a.hasDue && a.due != b.due) return a.due < b.due;
            if (a.started != b.started) return a.started < b.started;
        }
        return a.read < b.read;
    }
};

} // namespace

QList<TaskListItem> AppDatabase::tasks(sql::Connection& db) {
    // Each meeting's record once, shared by its tasks' items.
    QHash<QUuid, SharedRecord<Meeting>> meetings;
    RecordReader<Meeting> meetingReader;
    db.query(QStringLiteral("SELECT * FROM meeting WHERE deletedAt IS NULL"), {}, [&](const sql::Row& row) {
        Meeting meeting = meetingReader.read(row);
        const QUuid id = meeting.id;
        meetings.insert(id, SharedRecord<Meeting>(std::move(meeting)));
    });
    QHash<QUuid, Contact> contacts;
    for (Contact& contact : sql::fetchAllOf<Contact>(db))
        contacts.insert(contact.id, std::move(contact));

    // The tasks with what the order needs; the list items are made once, in their order.
    struct Entry {
        ActionItem task;
        const SharedRecord<Meeting>* meeting;
        const Contact* assignee;
    };
    std::vector<Entry> entries;
    std::vector<SortKey> keys;
    RecordReader<ActionItem> taskReader;
    db.query(QStringLiteral("SELECT * FROM actionItem"), {}, [&](const sql::Row& row) {
        ActionItem task = taskReader.read(row);
        const auto meeting = meetings.constFind(task.meetingId);
        if (meeting == meetings.constEnd()) return; // in the trash
        const Contact* assignee = nullptr;
        if (task.assigneeContactId) {
            const auto contact = contacts.constFind(*task.assigneeContactId);
            if (contact != contacts.constEnd()) assignee = &*contact;
        }
        // Stored dates are valid, so comparing instants compares the dates.
        keys.push_back({task.done, task.dueDate.has_value(),
                        task.dueDate ? task.dueDate->toMSecsSinceEpoch() : 0,
                        (*meeting)->startedAt.toMSecsSinceEpoch(), qsizetype(entries.size())});
        entries.push_back({std::move(task), &*meeting, assignee});
    });
    std::sort(keys.begin(), keys.end());
    QList<TaskListItem> items;
    items.reserve(qsizetype(entries.size()));
    for (const SortKey& key : keys) {
        Entry& entry = entries[std::size_t(key.read)];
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
