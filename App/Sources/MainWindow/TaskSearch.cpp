#include "App/Sources/MainWindow/TaskSearch.h"

#include "Sql/DatabaseWriter.h"
#include "Support/TextFolding.h"

namespace app {

// Marks the kept list stale after a commit that can change it (the tables allTasks() reads; the
// changes name tables in lower case).
class TaskSearch::Watch : public sql::WriteObserver {
public:
    explicit Watch(std::shared_ptr<std::atomic<bool>> stale) : stale_(std::move(stale)) {}
    void writeBegan(sql::Connection&) override {}
    void writeCommitted(sql::Connection&, const sql::DatabaseChanges& changes) override {
        const auto& tables = changes.tables();
        if (tables.contains(QStringLiteral("actionitem")) || tables.contains(QStringLiteral("meeting")) ||
            tables.contains(QStringLiteral("contact")))
            stale_->store(true);
    }

private:
    std::shared_ptr<std::atomic<bool>> stale_;
};

TaskSearch::TaskSearch(std::shared_ptr<storage::AppDatabase> database)
    : database_(std::move(database)), stale_(std::make_shared<std::atomic<bool>>(true)),
      watch_(std::make_shared<Watch>(stale_)) {
    database_->writer().addWriteObserver(watch_);
}

TaskSearch::~TaskSearch() = default;

QList<storage::TaskListItem> TaskSearch::matching(const QString& foldedQuery) {
    std::lock_guard lock(mutex_);
    // Cleared before the read: a commit reported during it marks the list stale again.
    if (stale_->exchange(false)) {
        QList<storage::TaskListItem> items;
        try {
            items = database_->allTasks();
        } catch (...) {
            stale_->store(true);
            throw;
        }
        // Texts folded for the last list are taken over; only new or edited texts are folded.
        QHash<QString, QString> known;
        known.reserve(items_.size());
        for (qsizetype i = 0; i < items_.size(); ++i)
            known.insert(items_[i].task->text, folded_[i]);
        QList<QString> folded;
        folded.reserve(items.size());
        for (const storage::TaskListItem& item : items) {
            const auto it = known.constFind(item.task->text);
            folded.append(it != known.constEnd() ? *it : support::fold(item.task->text));
        }
        items_ = std::move(items);
        folded_ = std::move(folded);
    }
    QList<storage::TaskListItem> found;
    for (qsizetype i = 0; i < items_.size(); ++i)
        if (folded_[i].contains(foldedQuery)) found.append(items_[i]);
    return found;
}

} // namespace app
