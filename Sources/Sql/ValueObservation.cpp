#include "ValueObservation.h"

#include <QMetaObject>
#include <QThreadPool>

namespace sql {

namespace {

// The one worker of all background reads, one after another: two observations of the same long
// list then share what the first decoded (the record caches) instead of decoding it twice at once.
QThreadPool& backgroundReads() {
    // Its destructor, at the end of the process, waits for a read still running.
    static QThreadPool pool;
    static const bool once = [] {
        pool.setMaxThreadCount(1);
        return true;
    }();
    (void)once;
    return pool;
}

} // namespace

ObservationCore::ObservationCore(std::shared_ptr<DatabaseWriter> writer, Fetch fetch, Scheduler scheduler,
                                 OnError onError)
    : writer_(std::move(writer)), fetch_(std::move(fetch)), scheduler_(std::move(scheduler)),
      onError_(std::move(onError)) {}

void ObservationCore::start() {
    // Registered before the first read, so a commit that races with it is not missed.
    writer_->addObserver(shared_from_this());
    scheduleRefresh();
}

void ObservationCore::databaseDidCommit(const DatabaseChanges& changes) {
    if (cancelled_) return;
    {
        std::lock_guard lock(mutex_);
        if (fetching_) {
            // Whether it matters depends on what the running read touches; decided after it.
            changesDuringFetch_.push_back(changes);
            return;
        }
        // No read has begun yet: the first one starts after this commit and sees it, so it needs no
        // read of its own (that would deliver the same value twice).
        if (!region_) return;
        if (!region_->isModifiedBy(changes)) return;
    }
    scheduleRefresh();
}

void ObservationCore::scheduleRefresh() {
    if (cancelled_) return;
    if (scheduler_.isImmediate()) {
        refreshImmediately();
        return;
    }
    if (scheduler_.readsInBackground()) {
        refreshInBackground();
        return;
    }
    QObject* context = scheduler_.context();
    if (!context) {
        cancel();
        return;
    }
    std::weak_ptr<ObservationCore> weak = weak_from_this();
    QMetaObject::invokeMethod(
        context,
        [weak] {
            if (auto self = weak.lock()) self->refresh();
        },
        Qt::QueuedConnection);
}

void ObservationCore::refreshImmediately() {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            // A refresh is running on some thread (or further up this one): it runs this one next.
            ++pendingRefreshes_;
            return;
        }
        running_ = true;
    }
    for (;;) {
        refresh();
        std::lock_guard lock(mutex_);
        if (pendingRefreshes_ == 0 || cancelled_) {
            pendingRefreshes_ = 0;
            running_ = false;
            return;
        }
        --pendingRefreshes_;
    }
}

void ObservationCore::refreshInBackground() {
    {
        std::lock_guard lock(mutex_);
        if (running_) {
            // The worker's loop runs this one after the read in hand.
            ++pendingRefreshes_;
            return;
        }
        running_ = true;
    }
    std::weak_ptr<ObservationCore> weak = weak_from_this();
    backgroundReads().start([weak] {
        for (;;) {
            auto self = weak.lock();
            if (!self) return;
            if (std::function<void()> deliver = self->read()) {
                QObject* context = self->scheduler_.context();
                if (!context) {
                    self->cancel();
                } else {
                    // Queued from one thread to one receiver: deliveries keep the order of the reads.
                    QMetaObject::invokeMethod(
                        context,
                        [weak, deliver = std::move(deliver)] {
                            auto core = weak.lock();
                            if (core && !core->cancelled_) deliver();
                        },
                        Qt::QueuedConnection);
                }
            }
            std::lock_guard lock(self->mutex_);
            if (self->pendingRefreshes_ == 0 || self->cancelled_) {
                self->pendingRefreshes_ = 0;
                self->running_ = false;
                return;
            }
            --self->pendingRefreshes_;
        }
    });
}

void ObservationCore::refresh() {
    if (std::function<void()> deliver = read()) deliver();
}

std::function<void()> ObservationCore::read() {
    if (cancelled_) return {};
    {
        std::lock_guard lock(mutex_);
        fetching_ = true;
        changesDuringFetch_.clear();
    }
    std::function<void()> deliver;
    DatabaseRegion region;
    try {
        region = writer_->readTracking([&](Connection& c) { deliver = fetch_(c); });
    } catch (...) {
        {
            std::lock_guard lock(mutex_);
            fetching_ = false;
        }
        const bool wasCancelled = cancelled_.exchange(true);
        if (wasCancelled || !onError_) return {};
        if (!scheduler_.readsInBackground()) {
            onError_(std::current_exception());
            return {};
        }
        // The error reaches its handler on the context's thread, like a value.
        return [onError = onError_, error = std::current_exception()] { onError(error); };
    }
    bool again = false;
    {
        std::lock_guard lock(mutex_);
        fetching_ = false;
        for (const DatabaseChanges& changes : changesDuringFetch_)
            if (region.isModifiedBy(changes)) again = true;
        changesDuringFetch_.clear();
        region_ = std::move(region);
    }
    if (cancelled_) return {};
    if (again) {
        // Delivered first, then read again: the background loop runs the next read after this one.
        if (scheduler_.readsInBackground()) {
            std::lock_guard lock(mutex_);
            ++pendingRefreshes_;
            return deliver;
        }
        return [this, deliver = std::move(deliver)] {
            deliver();
            scheduleRefresh();
        };
    }
    return deliver;
}

} // namespace sql
