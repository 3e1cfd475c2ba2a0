#pragma once

#include "Storage/Database/AppDatabase.h"
#include "Storage/People/TaskList.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace app {

// The tasks the main window's search finds: every task of allTasks() whose folded text contains
// the folded query, in the list's order. The list is kept between searches and read again only
// after a commit of this process touched meetings, contacts or tasks, so a keystroke does not
// reload twenty thousand tasks. Texts of the Latin-1 range are folded on the way by each search,
// which costs little next to keeping a folded copy of each; only the others keep theirs.
// Searches may run on any thread, one at a time (they take a lock).
class TaskSearch {
public:
    explicit TaskSearch(std::shared_ptr<storage::AppDatabase> database);
    ~TaskSearch();

    // Reads the list now when it is not current, so that the next search need not (on a worker
    // when the search field takes the keyboard). Throws what allTasks() throws.
    void prepare();
    // Throws what allTasks() throws; a failed read is tried again by the next search.
    QList<storage::TaskListItem> matching(const QString& foldedQuery);
    // How often the list was read.
    int reads() const { return reads_.load(); }

private:
    class Watch;
    void refresh();
    std::shared_ptr<storage::AppDatabase> database_;
    std::shared_ptr<std::atomic<bool>> stale_;
    std::shared_ptr<Watch> watch_;
    std::mutex mutex_;
    std::atomic<int> reads_ = 0;
    QList<storage::TaskListItem> items_;
    // The folded texts of the tasks whose text leaves the Latin-1 range, by place in items_, rising.
    std::vector<std::pair<qsizetype, QString>> otherFolded_;
};

} // namespace app
