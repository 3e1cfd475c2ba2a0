#include "Storage/People/TaskList.h"

#include "Sql/Record.h"
#include "Storage/Database/AppDatabase.h"
#include "Storage/Database/ListCaches.h"
#include "Storage/Database/RecordReader.h"

#include <QHash>
#include <algorithm>
#include <limits>
#include <tuple>

namespace storage {

namespace {

// Where a task goes in the list, as three numbers compared in turn: open before done; open by due
// date (none last), then older meeting; done by newer meeting; equal ones in the order read.
struct SortKey {
    qint64 done;
    qint64 first;  // open: the due date, or after every date without one; done: the newer, the smaller
    qint64 second; // open: the meeting's start
    qsizetype read;

    static SortKey of(bool done, const std::optional<qint64>& due, qint64 started, qsizetype read) {
        if (done) return {1, -started, 0, read};
        return {0, due.value_or(std::numeric_limits<qint64>::max()), started, read};
    }
    bool operator<(const SortKey& b) const {
        return std::tie(done, first, second, read) < std::tie(b.done, b.first, b.second, b.read);
    }
};

} // namespace

QList<TaskListItem> AppDatabase::tasks(sql::Connection& db, ListCaches* caches) {
    // Each meeting's record once, shared by its tasks' items, with its start for the order. The
    // records stay with the passes until the items take them.
    struct Listed {
        QUuid id;
        const Meeting* meeting;
        qint64 started;
    };
    // Without a cache the passes decode every row and keep nothing.
    ListCaches uncached;
    ListCaches& cache = caches ? *caches : uncached;
    sql::RecordCache<Meeting>::Pass meetingRows(cache.listedMeetings);
    sql::RecordCache<ActionItem>::Pass taskRows(cache.tasks);

    // The counts of the last read, or upper bounds from the indexes, so that nothing grows
    // piecemeal.
    qsizetype meetingCount = meetingRows.previousCount(), taskCount = taskRows.previousCount();
    if (meetingCount == 0 || taskCount == 0)
        db.query(QStringLiteral("SELECT (SELECT count(*) FROM meeting), (SELECT count(*) FROM actionItem)"),
                 {}, [&](const sql::Row& row) {
                     meetingCount = qsizetype(row.get<qint64>(0));
                     taskCount = qsizetype(row.get<qint64>(1));
                 });

    meetingRows.expect(meetingCount);
    taskRows.expect(taskCount);
    std::vector<Listed> meetings;
    meetings.reserve(std::size_t(meetingCount));
    db.query(QStringLiteral("SELECT ") + listedMeetingColumns() + QStringLiteral(" FROM meeting WHERE deletedAt IS NULL"),
             {}, [&](const sql::Row& row) {
        const Meeting* meeting = meetingRows.read(row).get();
        // Stored dates are valid, so comparing instants compares the dates.
        meetings.push_back({meeting->id, meeting, meeting->startedAt.toMSecsSinceEpoch()});
    });
    // Tasks mostly come in the order of their meetings, a meeting's tasks together: the meeting
    // of the task before and the one after it are asked first, the index made only when needed.
    std::size_t cursor = 0;
    std::optional<QHash<QUuid, std::size_t>> index;
    const auto meetingOf = [&](const QUuid& id) -> const Listed* {
        for (std::size_t at = cursor; at < std::min(cursor + 2, meetings.size()); ++at)
            if (meetings[at].id == id) {
                cursor = at;
                return &meetings[at];
            }
        if (!index) {
            index.emplace();
            index->reserve(qsizetype(meetings.size()));
            for (std::size_t i = 0; i < meetings.size(); ++i)
                index->insert(meetings[i].id, i);
        }
        const auto found = index->constFind(id);
        if (found == index->cend()) return nullptr;
        cursor = *found;
        return &meetings[*found];
    };
    // Each contact once, shared by the items of the tasks assigned to it.
    QHash<QUuid, OptionalSharedRecord<Contact>> contacts;
    for (Contact& contact : sql::fetchAllOf<Contact>(db)) {
        const QUuid id = contact.id;
        contacts.insert(id, OptionalSharedRecord<Contact>(std::move(contact)));
    }

    // What each item is made of, with its place in the list; the items are then made once, in
    // that order, rather than made in the order read and moved into place.
    struct Pending {
        SortKey key;
        const ActionItem* task;
        const Listed* meeting;
        const OptionalSharedRecord<Contact>* assignee;
    };
    std::vector<Pending> pending;
    pending.reserve(std::size_t(taskCount));
    db.query(QStringLiteral("SELECT * FROM actionItem"), {}, [&](const sql::Row& row) {
        const ActionItem& task = *taskRows.read(row);
        const Listed* meeting = meetingOf(task.meetingId);
        if (!meeting) return; // in the trash
        const OptionalSharedRecord<Contact>* assignee = nullptr;
        if (task.assigneeContactId) {
            const auto contact = contacts.constFind(*task.assigneeContactId);
            if (contact != contacts.constEnd()) assignee = &*contact;
        }
        pending.push_back(
            {SortKey::of(task.done,
                         task.dueDate ? std::optional(task.dueDate->toMSecsSinceEpoch()) : std::nullopt,
                         meeting->started, qsizetype(pending.size())),
             &task, meeting, assignee});
    });
    std::sort(pending.begin(), pending.end(),
              [](const Pending& a, const Pending& b) { return a.key < b.key; });
    // Every item shares the two passes' owners rather than counting on each of its records.
    const std::shared_ptr<const void> meetingOwner = meetingRows.owner(), taskOwner = taskRows.owner();
    QList<TaskListItem> items;
    items.reserve(qsizetype(pending.size()));
    for (const Pending& item : pending)
        items.append(
            {SharedRecord<ActionItem>(std::shared_ptr<const ActionItem>(taskOwner, item.task)),
             SharedRecord<Meeting>(std::shared_ptr<const Meeting>(meetingOwner, item.meeting->meeting)),
             item.assignee ? *item.assignee : OptionalSharedRecord<Contact>()});
    return items;
}

QList<TaskListItem> AppDatabase::allTasks() {
    return writer().read([this](sql::Connection& db) { return tasks(db, listCaches_.get()); });
}

std::unique_ptr<sql::Observation>
AppDatabase::observeTasks(std::function<void(const QList<TaskListItem>&)> onValue, sql::Scheduler scheduler,
                          std::function<void(std::exception_ptr)> onError) {
    return sql::observeDistinct<QList<TaskListItem>>(
        sharedWriter(), [caches = listCaches_](sql::Connection& db) { return tasks(db, caches.get()); },
        std::move(scheduler), std::move(onValue), std::move(onError));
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
