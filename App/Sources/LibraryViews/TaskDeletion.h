#pragma once

#include "Storage/Database/AppDatabase.h"

#include <QList>
#include <memory>

class QUndoStack;

namespace app {

// The one way tasks are deleted with an undo step (the tasks page, the task lines after a
// meeting). Main thread.
namespace TaskDeletion {

// Deletes each task in turn, each in its own write; a task that fails or is gone already is
// skipped silently. When at least one went and `undo` is given, pushes one step named "Aufgabe
// löschen" (one deleted) or "Aufgaben löschen" (more) that restores them last-deleted first and
// leaves nothing to redo. Returns how many were deleted.
int remove(const QList<storage::ActionItem>& tasks, const std::shared_ptr<storage::AppDatabase>& database,
           QUndoStack* undo);

} // namespace TaskDeletion
} // namespace app
