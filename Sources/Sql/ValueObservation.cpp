#include "ValueObservation.h"

#include <QMetaObject>

namespace sql {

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

void ObservationCore::refresh() {
    if (cancelled_) return;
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
        if (!wasCancelled && onError_) onError_(std::current_exception());
        return;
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
    if (cancelled_) return;
    deliver();
    if (again) scheduleRefresh();
}

} // namespace sql
