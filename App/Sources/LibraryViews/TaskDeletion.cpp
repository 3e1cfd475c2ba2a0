#include "App/Sources/LibraryViews/TaskDeletion.h"

#include <QCoreApplication>
#include <QUndoCommand>
#include <QUndoStack>

namespace app::TaskDeletion {

namespace {

// Pushed after the deletions happened: the first redo (from push) does nothing, undo restores
// and then makes the step obsolete, so the stack drops it and offers no redo.
class RestoreTasks : public QUndoCommand {
public:
    RestoreTasks(std::shared_ptr<storage::AppDatabase> database, QList<storage::DeletedTask> deleted)
        : database_(std::move(database)), deleted_(std::move(deleted)) {
        setText(deleted_.size() == 1 ? QCoreApplication::translate("LibraryViews", "Aufgabe löschen")
                                     : QCoreApplication::translate("LibraryViews", "Aufgaben löschen"));
    }
    void redo() override {}
    void undo() override {
        for (auto it = deleted_.crbegin(); it != deleted_.crend(); ++it) {
            try {
                database_->restoreTask(*it);
            } catch (const std::exception&) {
                // The others still come back.
            }
        }
        setObsolete(true);
    }

private:
    std::shared_ptr<storage::AppDatabase> database_;
    QList<storage::DeletedTask> deleted_;
};

} // namespace

int remove(const QList<storage::ActionItem>& tasks, const std::shared_ptr<storage::AppDatabase>& database,
           QUndoStack* undo) {
    QList<storage::DeletedTask> deleted;
    for (const storage::ActionItem& task : tasks) {
        try {
            if (std::optional<storage::DeletedTask> one = database->deleteTask(task.id)) deleted.append(*one);
        } catch (const std::exception&) {
            // Skipped; the rest proceed.
        }
    }
    if (!deleted.isEmpty() && undo) undo->push(new RestoreTasks(database, deleted));
    return int(deleted.size());
}

} // namespace app::TaskDeletion
