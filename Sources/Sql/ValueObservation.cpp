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
            // One more read once the value in hand has been delivered; requests meanwhile share it.
            stale_ = true;
            return;
        }
        running_ = true;
    }
    readInBackground();
}

// At most one value of the observation is on its way at a time: the next read starts when the
// context has taken the last one, so a run of commits never piles up lists in its event queue.
void ObservationCore::readInBackground() {
    std::weak_ptr<ObservationCore> weak = weak_from_this();
    backgroundReads().start([weak] {
        auto self = weak.lock();
        if (!self) return;
        std::function<void()> deliver = self->read();
        QObject* context = deliver ? self->scheduler_.context() : nullptr;
        if (deliver && !context) self->cancel();
        if (!deliver || !context) {
            self->backgroundReadDone();
            return;
        }
        QMetaObject::invokeMethod(
            context,
            [weak, deliver = std::move(deliver)] {
                auto core = weak.lock();
                if (!core) return;
                if (!core->cancelled_) deliver();
                core->backgroundReadDone();
            },
            Qt::QueuedConnection);
    });
}

void ObservationCore::backgroundReadDone() {
    {
        std::lock_guard lock(mutex_);
        if (!stale_ || cancelled_) {
            stale_ = false;
            running_ = false;
            return;
        }
        stale_ = false;
    }
    readInBackground();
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
            stale_ = true;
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
