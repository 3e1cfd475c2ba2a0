/*
 * Groups texts into batches, changes them on a private thread pool and reports the changed ones on
 * the caller's thread, oldest batch first. Full batches are sent by add, while a last partial one
 * goes out only through finish, which has to be called to get every result.
 */
#include "Storage/Library/ParallelTexts.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

namespace storage {

namespace {

constexpr qsizetype batchSize = 1024;

// A pool of its own: the shared one may be full of tasks that wait for the very write
// transaction this work runs in.
QThreadPool& pool() {
    // Created on first use and never deleted, so its threads outlive every ParallelTexts.
    static QThreadPool* threads = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
        made->setExpiryTimeout(10'000);
        return made;
    }();
    return *threads;
}

} // namespace

// The worker alone touches a sent batch until it releases `done`; the caller reads it only after
// acquiring.
struct ParallelTexts::Batch {
    QList<qint64> keys;
    QList<QString> texts;
    QList<qsizetype> changed; // indexes of the texts that changed, now holding the new text
    QSemaphore done;
};

ParallelTexts::ParallelTexts(Change change, Changed changed)
    : change_(std::move(change)), changed_(std::move(changed)), limit_(2 * qsizetype(pool().maxThreadCount())) {}

ParallelTexts::~ParallelTexts() {
    // Tasks hold plain pointers to their batch and to change_, so neither may go away before they
    // end.
    for (const auto& batch : inFlight_) batch->done.acquire();
}

void ParallelTexts::add(qint64 key, QString text) {
    if (!filling_) {
        filling_ = std::make_unique<Batch>();
        filling_->keys.reserve(batchSize);
        filling_->texts.reserve(batchSize);
    }
    filling_->keys.append(key);
    filling_->texts.append(std::move(text));
    if (filling_->keys.size() == batchSize) send();
}

void ParallelTexts::send() {
    Batch* batch = filling_.get();
    inFlight_.push_back(std::move(filling_));
    pool().start([batch, change = &change_] {
        for (qsizetype i = 0; i < batch->texts.size(); ++i) {
            QString changed = (*change)(batch->texts[i]);
            if (changed == batch->texts[i]) continue;
            batch->texts[i] = std::move(changed);
            batch->changed.append(i);
        }
        batch->done.release();
    });
    // With 4 threads the limit is 8, so sending a ninth batch waits for the oldest. This bounds
    // the texts held in memory.
    while (qsizetype(inFlight_.size()) > limit_) {
        std::unique_ptr<Batch> oldest = std::move(inFlight_.front());
        // Taken off the queue first: if changed_ throws, the destructor must not wait again on a
        // semaphore released only once.
        inFlight_.pop_front();
        handBack(*oldest);
    }
}

void ParallelTexts::handBack(Batch& batch) {
    batch.done.acquire();
    for (const qsizetype i : batch.changed) changed_(batch.keys[i], batch.texts[i]);
}

void ParallelTexts::finish() {
    if (filling_) send();
    while (!inFlight_.empty()) {
        std::unique_ptr<Batch> oldest = std::move(inFlight_.front());
        inFlight_.pop_front();
        handBack(*oldest);
    }
}

} // namespace storage
