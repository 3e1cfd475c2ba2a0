#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/People/TaskList.h"

#include <QHash>
#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>

namespace app {

// The tasks the main window's search finds: every task of allTasks() whose folded text contains
// the folded query, in the list's order. The list and its folded texts are kept between searches
// and read again only after a commit of this process touched meetings, contacts or tasks, so a
// keystroke neither reloads nor folds twenty thousand texts. Searches may run on any thread, one at
// a time (they take a lock).
class TaskSearch {
public:
    explicit TaskSearch(std::shared_ptr<storage::AppDatabase> database);
    ~TaskSearch();

    // Throws what allTasks() throws; a failed read is tried again by the next search.
    QList<storage::TaskListItem> matching(const QString& foldedQuery);

private:
    class Watch;
    std::shared_ptr<storage::AppDatabase> database_;
    std::shared_ptr<std::atomic<bool>> stale_;
    std::shared_ptr<Watch> watch_;
    std::mutex mutex_;
    QList<storage::TaskListItem> items_;
    QList<QString> folded_;
};

} // namespace app
