#include "App/Sources/Recorder/LibraryWrites.h"

#include "Sql/DatabaseError.h"
#include "Sql/DatabaseWriter.h"

#include <QLoggingCategory>
#include <utility>

Q_LOGGING_CATEGORY(lcLibraryWrites, "veskara.recorder")

namespace app {

namespace {

// Runs `write`; gives the failure's description, or nothing. `busy`: another program's lock.
std::optional<QString> tryWrite(const LibraryWrites::Write& write, storage::AppDatabase& database, bool& busy) {
    busy = false;
    try {
        write(database);
        return std::nullopt;
    } catch (const sql::DatabaseError& error) {
        busy = error.isBusy();
        return error.description();
    } catch (const support::Error& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

} // namespace

LibraryWrites::LibraryWrites(std::shared_ptr<storage::AppDatabase> database, support::Clock& clock, QObject* parent)
    : QObject(parent), database_(std::move(database)), clock_(clock), runner_(new QObject) {
    thread_.setObjectName(QStringLiteral("library writes"));
    runner_->moveToThread(&thread_);
    thread_.start();
}

LibraryWrites::~LibraryWrites() {
    close();
}

std::vector<LibraryWrites::Kept> LibraryWrites::close() {
    std::vector<Kept> kept;
    if (std::exchange(closed_, true)) return kept;
    finish(finishLimit);
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // The thread ends its attempt and stops its own timer: a timer stops on the thread it runs on,
    // and what is owed stays in place until no attempt reads it.
    QMetaObject::invokeMethod(
        runner_, [this] { retry_.reset(); }, Qt::BlockingQueuedConnection);
    {
        std::lock_guard lock(mutex_);
        int dropped = 0;
        for (Item& item : owed_) {
            if (!item.kept)
                ++dropped;
            else if (!item.kept->record.isEmpty())
                kept.push_back(std::move(*item.kept));
        }
        if (dropped > 0)
            qCWarning(lcLibraryWrites, "%d library writes dropped: the library stayed locked", dropped);
        owed_.clear();
    }
    thread_.quit();
    thread_.wait();
    delete std::exchange(runner_, nullptr);
    return kept;
}

bool LibraryWrites::idle() const {
    std::lock_guard lock(mutex_);
    return owed_.empty();
}

void LibraryWrites::run(Write write, Failed failed, std::function<void()> done, std::optional<Kept> kept) {
    if (closed_) return;
    {
        std::lock_guard lock(mutex_);
        if (!owed_.empty()) {
            owed_.push_back({std::move(write), std::move(failed), std::move(done), std::move(kept)});
            return;
        }
    }
    bool busy = false;
    if (const std::optional<QString> failure = tryWrite(write, *database_, busy)) {
        if (!busy) {
            if (failed) failed(*failure);
            return;
        }
        {
            std::lock_guard lock(mutex_);
            owed_.push_back({std::move(write), std::move(failed), std::move(done), std::move(kept)});
        }
        QMetaObject::invokeMethod(runner_, [this] { runOwed(); }, Qt::QueuedConnection);
        return;
    }
    if (done) done();
}

void LibraryWrites::runOwed() {
    for (;;) {
        Item* item = nullptr;
        {
            std::lock_guard lock(mutex_);
            if (closing_) return;
            if (owed_.empty()) {
                drained_.notify_all();
                break;
            }
            item = &owed_.front(); // stays in place while others are appended
        }
        bool busy = false;
        std::optional<QString> failure;
        {
            sql::BusyPatience patience(attempt);
            failure = tryWrite(item->write, *database_, busy);
        }
        if (busy) {
            QMetaObject::invokeMethod(this, [this] { report(true); }, Qt::QueuedConnection);
            // The clock may call back on its own thread: the next attempt runs here again.
            retry_ = clock_.schedule(pause, runner_, [this] {
                QMetaObject::invokeMethod(runner_, [this] { runOwed(); }, Qt::QueuedConnection);
            });
            return;
        }
        Item finished;
        {
            std::lock_guard lock(mutex_);
            finished = std::move(owed_.front());
            owed_.pop_front();
        }
        QMetaObject::invokeMethod(
            this,
            [finished = std::move(finished), failure] {
                if (failure && finished.failed) finished.failed(*failure);
                if (!failure && finished.done) finished.done();
            },
            Qt::QueuedConnection);
    }
    QMetaObject::invokeMethod(this, [this] { report(false); }, Qt::QueuedConnection);
}

void LibraryWrites::report(bool waiting) {
    if (waiting == waiting_) return;
    // Only while a write is still owed; the last report wins once the thread has drained.
    if (waiting && idle()) return;
    waiting_ = waiting;
    emit waitingChanged();
}

bool LibraryWrites::finish(std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex_);
    return drained_.wait_for(lock, limit, [this] { return owed_.empty(); });
}

} // namespace app
