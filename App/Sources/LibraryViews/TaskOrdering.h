#pragma once

#include "Storage/People/TaskList.h"

#include <QList>
#include <QUuid>
#include <optional>

namespace app {

// A column's sort key with its direction.
struct TaskSort {
    enum class Key { text, ownerName, dueSort, meetingSort };
    Key key = Key::dueSort;
    bool forward = true;
    bool operator==(const TaskSort&) const = default;
};

// Which tasks the tasks page lists and in which order, and whom its person filter offers. Pure.
namespace TaskOrdering {

// The tasks of `person` (all of them, unassigned included, without one), in the given order.
QList<storage::TaskListItem> filtered(const QList<storage::TaskListItem>& tasks,
                                      const std::optional<QUuid>& person);
// `filtered` without the done tasks unless `showDone`, sorted stably by `order` (first key
// decides, ties go to the next; all equal: the store's order). Texts compare like names in lists
// (locale-aware, case-insensitive, digits by value); no due date sorts as the far future.
QList<storage::TaskListItem> rows(const QList<storage::TaskListItem>& tasks,
                                  const std::optional<QUuid>& person, bool showDone,
                                  const QList<TaskSort>& order);
// The assignees of all tasks, each once (by id), by name in code-point order of the composed
// text, stably.
QList<storage::Contact> assignees(const QList<storage::TaskListItem>& tasks);

} // namespace TaskOrdering
} // namespace app
