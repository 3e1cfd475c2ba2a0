#include "App/Sources/MainWindow/TaskSearch.h"

#include "App/Sources/MainWindow/FoldedContains.h"

#include "Sql/DatabaseWriter.h"
#include "Support/TextFolding.h"

#include <QHash>
#include <algorithm>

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

namespace {

bool withinLatin1(const QString& text) {
    return std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.unicode() <= 0xFF; });
}

} // namespace

void TaskSearch::prepare() {
    std::lock_guard lock(mutex_);
    refresh();
}

void TaskSearch::refresh() {
    // Cleared before the read: a commit reported during it marks the list stale again.
    if (!stale_->exchange(false)) return;
    QList<storage::TaskListItem> items;
    try {
        items = database_->allTasks();
    } catch (...) {
        stale_->store(true);
        throw;
    }
    ++reads_;
    // Texts folded for the last list are taken over; only new or edited texts are folded.
    QHash<QString, QString> known;
    known.reserve(qsizetype(otherFolded_.size()));
    for (const auto& [at, folded] : otherFolded_)
        known.insert(items_[at].task->text, folded);
    std::vector<std::pair<qsizetype, QString>> otherFolded;
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString& text = items[i].task->text;
        if (withinLatin1(text)) continue;
        const auto it = known.constFind(text);
        otherFolded.emplace_back(i, it != known.constEnd() ? *it : support::fold(text));
    }
    items_ = std::move(items);
    otherFolded_ = std::move(otherFolded);
}

QList<storage::TaskListItem> TaskSearch::matching(const QString& foldedQuery) {
    std::lock_guard lock(mutex_);
    refresh();
    QList<storage::TaskListItem> found;
    auto other = otherFolded_.cbegin();
    for (qsizetype i = 0; i < items_.size(); ++i) {
        const bool hit = other != otherFolded_.cend() && other->first == i
                             ? (other++)->second.contains(foldedQuery)
                             : foldedContains(items_[i].task->text, foldedQuery);
        if (hit) found.append(items_[i]);
    }
    return found;
}

} // namespace app
