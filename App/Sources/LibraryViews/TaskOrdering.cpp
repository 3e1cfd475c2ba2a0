#include "App/Sources/LibraryViews/TaskOrdering.h"

#include <QCollator>
#include <QSet>
#include <algorithm>

namespace app::TaskOrdering {

QList<storage::TaskListItem> filtered(const QList<storage::TaskListItem>& tasks,
                                      const std::optional<QUuid>& person) {
    if (!person) return tasks;
    QList<storage::TaskListItem> out;
    for (const storage::TaskListItem& item : tasks)
        if (item.task->assigneeContactId == person) out.append(item);
    return out;
}

QList<storage::TaskListItem> rows(const QList<storage::TaskListItem>& tasks,
                                  const std::optional<QUuid>& person, bool showDone,
                                  const QList<TaskSort>& order) {
    QList<storage::TaskListItem> out;
    for (const storage::TaskListItem& item : filtered(tasks, person))
        if (showDone || !item.task->done) out.append(item);

    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(true);
    const qint64 farFuture = std::numeric_limits<qint64>::max();
    const auto due = [&](const storage::TaskListItem& item) {
        return item.task->dueDate ? item.task->dueDate->toMSecsSinceEpoch() : farFuture;
    };
    const auto owner = [](const storage::TaskListItem& item) {
        return item.assignee ? item.assignee->name : QString();
    };
    const auto compare = [&](const storage::TaskListItem& a, const storage::TaskListItem& b,
                             TaskSort::Key key) {
        switch (key) {
        case TaskSort::Key::text:
            return collator.compare(a.task->text, b.task->text);
        case TaskSort::Key::ownerName: {
            const QString x = owner(a), y = owner(b);
            // The empty name comes before every other, whatever the collator makes of it.
            if (x.isEmpty() || y.isEmpty()) return int(!x.isEmpty()) - int(!y.isEmpty());
            return collator.compare(x, y);
        }
        case TaskSort::Key::dueSort:
            return due(a) < due(b) ? -1 : due(a) > due(b) ? 1 : 0;
        case TaskSort::Key::meetingSort: {
            const qint64 x = a.meeting->startedAt.toMSecsSinceEpoch(),
                         y = b.meeting->startedAt.toMSecsSinceEpoch();
            return x < y ? -1 : x > y ? 1 : 0;
        }
        }
        return 0;
    };
    std::stable_sort(out.begin(), out.end(),
                     [&](const storage::TaskListItem& a, const storage::TaskListItem& b) {
                         for (const TaskSort& sort : order) {
                             const int c = compare(a, b, sort.key);
                             if (c != 0) return sort.forward ? c < 0 : c > 0;
                         }
                         return false;
                     });
    return out;
}

QList<storage::Contact> assignees(const QList<storage::TaskListItem>& tasks) {
    QList<storage::Contact> out;
    QSet<QUuid> seen;
    for (const storage::TaskListItem& item : tasks)
        if (item.assignee && !seen.contains(item.assignee->id)) {
            seen.insert(item.assignee->id);
            out.append(*item.assignee);
        }
    std::stable_sort(out.begin(), out.end(), [](const storage::Contact& a, const storage::Contact& b) {
        return a.name.normalized(QString::NormalizationForm_C).toUcs4() <
               b.name.normalized(QString::NormalizationForm_C).toUcs4();
    });
    return out;
}

} // namespace app::TaskOrdering
