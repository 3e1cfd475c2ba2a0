#include "Clock.h"

#include <QDeadlineTimer>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <climits>
#include <map>
#include <mutex>
#include <time.h>
#include <vector>

namespace support {

namespace {

Q_LOGGING_CATEGORY(lcClock, "veskara.clock")

// Both clocks' handles: cancelling runs `onCancel` once; destroying the handle cancels.
class CancelHandle final : public TimerHandle {
public:
    explicit CancelHandle(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    ~CancelHandle() override { cancel(); }
    void cancel() override {
        if (auto onCancel = std::exchange(onCancel_, nullptr)) onCancel();
    }

private:
    std::function<void()> onCancel_;
};

// One scheduled call on the system clock. The QTimer lives on the context's thread as the
// context's child, so the context's destruction takes it along; everything the handle may touch
// from another thread is behind `mutex`. User code (the callback and the destructors of what it
// captured) always runs with the mutex released.
class SystemTimer : public std::enable_shared_from_this<SystemTimer> {
public:
    SystemTimer(std::chrono::milliseconds delay, std::function<void()> callback)
        : deadline_(std::max(delay, std::chrono::milliseconds(0)), Qt::PreciseTimer),
          callback_(std::move(callback)) {}

    // On the context's thread.
    void arm(QObject* context) {
        std::unique_lock lock(mutex_);
        armed_ = true;
        if (!callback_) return; // cancelled before it got here
        auto* timer = new QTimer(context);
        timer->setSingleShot(true);
        timer->setTimerType(Qt::PreciseTimer);
        timer_ = timer;
        lock.unlock();

        auto self = shared_from_this();
        QObject::connect(timer, &QObject::destroyed, [self] { self->release(); });
        QObject::connect(timer, &QTimer::timeout, timer, [self, timer] { self->onTimeout(timer); });
        start(timer);
    }

    // Drops the callback when the posted arm() never ran (its context died first).
    void dropIfUnarmed() {
        std::function<void()> dropped;
        std::lock_guard lock(mutex_);
        if (!armed_) dropped = std::exchange(callback_, nullptr);
    }

    void cancel() {
        std::function<void()> dropped;
        QTimer* timer = nullptr;
        {
            std::lock_guard lock(mutex_);
            dropped = std::exchange(callback_, nullptr);
            // A Qt timer may only be stopped on its own thread; elsewhere it fires into nothing.
            if (timer_ && timer_->thread() == QThread::currentThread())
                timer = std::exchange(timer_, nullptr);
        }
        delete timer;
    }

private:
    void start(QTimer* timer) {
        // One QTimer interval is an int of milliseconds; longer delays re-arm until the deadline.
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline_.remainingTimeAsDuration());
        timer->start(std::clamp(remaining, std::chrono::milliseconds(0), std::chrono::milliseconds(INT_MAX)));
    }

    void onTimeout(QTimer* timer) {
        if (!deadline_.hasExpired()) {
            start(timer);
            return;
        }
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex_);
            callback = std::exchange(callback_, nullptr);
            timer_ = nullptr;
        }
        timer->deleteLater(); // not `delete`: we are inside its timeout signal
        if (callback) callback();
    }

    // The timer is going away (context destroyed, fired, or cancelled on its thread).
    void release() {
        std::function<void()> dropped;
        std::lock_guard lock(mutex_);
        timer_ = nullptr;
        dropped = std::exchange(callback_, nullptr);
    }

    const QDeadlineTimer deadline_;
    std::mutex mutex_;
    std::function<void()> callback_;
    QTimer* timer_ = nullptr;
    bool armed_ = false;
};

// Repeated calls on the system clock: one repeating QTimer, as the context's child, for all of
// them. The callback is shared so that a cancel from another thread never destroys it while it
// runs; the timer is removed on its own thread.
class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
public:
    RepeatingTimer(std::chrono::milliseconds interval, std::function<void()> callback)
        : interval_(interval), callback_(std::make_shared<std::function<void()>>(std::move(callback))) {}

    // On the context's thread.
    void arm(QObject* context) {
        std::unique_lock lock(mutex_);
        armed_ = true;
        if (!callback_) return; // cancelled before it got here
        auto* timer = new QTimer(context);
        timer->setTimerType(Qt::PreciseTimer);
        timer_ = timer;
        lock.unlock();

        auto self = shared_from_this();
        QObject::connect(timer, &QObject::destroyed, [self] { self->release(); });
        QObject::connect(timer, &QTimer::timeout, timer, [self] { self->fire(); });
        timer->start(interval_);
    }

    void dropIfUnarmed() {
        std::shared_ptr<std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        if (!armed_) dropped = std::exchange(callback_, nullptr);
    }

    void cancel() {
        std::shared_ptr<std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        dropped = std::exchange(callback_, nullptr);
        if (QTimer* timer = std::exchange(timer_, nullptr)) {
            if (timer->thread() == QThread::currentThread()) timer->stop();
            // Posted to the timer's thread, also from within its own timeout.
            timer->deleteLater();
        }
    }

private:
    void fire() {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
        }
        if (callback) (*callback)();
    }

    void release() {
        std::shared_ptr<std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        timer_ = nullptr;
        dropped = std::exchange(callback_, nullptr);
    }

    const std::chrono::milliseconds interval_;
    std::mutex mutex_;
    std::shared_ptr<std::function<void()>> callback_;
    QTimer* timer_ = nullptr;
    bool armed_ = false;
};

// Repeated calls on any clock, each scheduled when the one before runs, due on the cadence of
// the first rather than a whole interval after a late one.
class ChainedRepeat : public std::enable_shared_from_this<ChainedRepeat> {
public:
    ChainedRepeat(Clock& clock, std::chrono::milliseconds interval, QObject* context, std::function<void()> callback)
        : clock_(clock), interval_(interval), context_(context), due_(clock.monotonic()),
          callback_(std::make_shared<std::function<void()>>(std::move(callback))) {}

    void arm() {
        due_ += interval_;
        const auto delay = std::chrono::ceil<std::chrono::milliseconds>(due_ - clock_.monotonic());
        std::unique_ptr<TimerHandle> next =
            clock_.schedule(std::max(delay, std::chrono::milliseconds(0)), context_,
                            [weak = weak_from_this()] {
                                if (const auto self = weak.lock()) self->fire();
                            });
        std::unique_ptr<TimerHandle> left;
        std::lock_guard lock(mutex_);
        if (callback_)
            left = std::exchange(next_, std::move(next));
        else
            left = std::move(next); // cancelled meanwhile
    }

    void cancel() {
        std::shared_ptr<std::function<void()>> dropped;
        std::unique_ptr<TimerHandle> next;
        {
            std::lock_guard lock(mutex_);
            dropped = std::exchange(callback_, nullptr);
            next = std::move(next_);
        }
    }

private:
    void fire() {
        std::shared_ptr<std::function<void()>> callback;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
        }
        if (!callback) return;
        // The next call is set up first, so that the callback may cancel it.
        arm();
        (*callback)();
    }

    Clock& clock_;
    const std::chrono::milliseconds interval_;
    QObject* const context_;
    std::chrono::nanoseconds due_;
    std::mutex mutex_;
    std::shared_ptr<std::function<void()>> callback_;
    std::unique_ptr<TimerHandle> next_;
};

// Owned by the posted arm() call; when that call is destroyed unrun, the callback goes with it.
template <class Timer>
struct PendingArm {
    explicit PendingArm(std::shared_ptr<Timer> t) : timer(std::move(t)) {}
    PendingArm(const PendingArm&) = delete;
    PendingArm& operator=(const PendingArm&) = delete;
    ~PendingArm() { timer->dropIfUnarmed(); }

    std::shared_ptr<Timer> timer;
};

// Sets up a system-clock timer on the thread of `context`.
template <class Timer>
std::unique_ptr<TimerHandle> armOn(QObject* context, std::shared_ptr<Timer> timer, const char* call) {
    if (!context) {
        qCWarning(lcClock) << call << "without a context: the callback never runs";
        timer->cancel();
    } else if (context->thread() == QThread::currentThread()) {
        timer->arm(context);
    } else {
        // A QTimer must be created and started on its own thread, so hand the work over.
        auto pending = std::make_shared<PendingArm<Timer>>(timer);
        QMetaObject::invokeMethod(
            context, [pending, context] { pending->timer->arm(context); }, Qt::QueuedConnection);
    }
    return std::make_unique<CancelHandle>([timer] { timer->cancel(); });
}

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }

    // CLOCK_BOOTTIME rather than CLOCK_MONOTONIC: a meeting replayed across a suspend must not
    // lose the time the computer slept.
    std::chrono::nanoseconds monotonic() const override {
        timespec reading{};
        clock_gettime(CLOCK_BOOTTIME, &reading);
        return std::chrono::seconds(reading.tv_sec) + std::chrono::nanoseconds(reading.tv_nsec);
    }

    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                          std::function<void()> callback) override {
        return armOn(context, std::make_shared<SystemTimer>(delay, std::move(callback)), "schedule()");
    }

    std::unique_ptr<TimerHandle> repeat(std::chrono::milliseconds interval, QObject* context,
                                        std::function<void()> callback) override {
        return armOn(context,
                     std::make_shared<RepeatingTimer>(std::max(interval, std::chrono::milliseconds(1)),
                                                      std::move(callback)),
                     "repeat()");
    }
};

} // namespace

std::unique_ptr<TimerHandle> Clock::repeat(std::chrono::milliseconds interval, QObject* context,
                                           std::function<void()> callback) {
    auto chain = std::make_shared<ChainedRepeat>(*this, std::max(interval, std::chrono::milliseconds(1)), context,
                                                 std::move(callback));
    chain->arm();
    return std::make_unique<CancelHandle>([chain] { chain->cancel(); });
}

Clock& Clock::system() {
    static SystemClock clock;
    return clock;
}

// ---------------------------------------------------------------------------------------------

struct ManualClock::State {
    struct Entry {
        QPointer<QObject> context;
        std::function<void()> callback;
    };
    using Key = std::pair<qint64, quint64>; // due time in ms, then scheduling order

    mutable std::mutex mutex;
    qint64 nowMs = 0;
    quint64 nextSequence = 0;
    std::map<Key, Entry> entries;

    void cancel(Key key) {
        std::function<void()> dropped; // destroyed after the lock is released
        std::lock_guard lock(mutex);
        const auto it = entries.find(key);
        if (it == entries.end()) return; // already ran or dropped
        dropped = std::move(it->second.callback);
        entries.erase(it);
    }

    // Runs everything due up to `target` and leaves the time at `target` (never earlier).
    void runUntil(qint64 target) {
        for (;;) {
            Entry entry;
            {
                std::lock_guard lock(mutex);
                const auto first = entries.begin();
                if (first == entries.end() || first->first.first > target) {
                    nowMs = std::max(nowMs, target);
                    return;
                }
                nowMs = std::max(nowMs, first->first.first);
                entry = std::move(first->second);
                entries.erase(first);
            }
            if (entry.context && entry.callback) entry.callback();
        }
    }
};

ManualClock::ManualClock(QDateTime start) : state_(std::make_shared<State>()) {
    state_->nowMs = start.toMSecsSinceEpoch();
}

ManualClock::~ManualClock() = default;

QDateTime ManualClock::now() const {
    std::lock_guard lock(state_->mutex);
    return QDateTime::fromMSecsSinceEpoch(state_->nowMs, Qt::UTC);
}

std::chrono::nanoseconds ManualClock::monotonic() const {
    std::lock_guard lock(state_->mutex);
    return std::chrono::milliseconds(state_->nowMs);
}

std::unique_ptr<TimerHandle> ManualClock::schedule(std::chrono::milliseconds delay, QObject* context,
                                                   std::function<void()> callback) {
    std::lock_guard lock(state_->mutex);
    const State::Key key{state_->nowMs + std::max<qint64>(delay.count(), 0), state_->nextSequence++};
    state_->entries.emplace(key, State::Entry{context, std::move(callback)});
    return std::make_unique<CancelHandle>([weak = std::weak_ptr<State>(state_), key] {
        if (const auto state = weak.lock()) state->cancel(key);
    });
}

void ManualClock::advance(std::chrono::milliseconds by) {
    if (by.count() < 0) return;
    const auto state = state_; // a callback may destroy this clock
    qint64 target = 0;
    {
        std::lock_guard lock(state->mutex);
        target = state->nowMs + by.count();
    }
    state->runUntil(target);
}

void ManualClock::set(const QDateTime& to) {
    const auto state = state_;
    const qint64 target = to.toMSecsSinceEpoch();
    {
        std::lock_guard lock(state->mutex);
        if (target < state->nowMs) {
            state->nowMs = target;
            return;
        }
    }
    state->runUntil(target);
}

int ManualClock::pendingCount() const {
    std::vector<State::Entry> gone; // destroyed after the lock is released
    std::lock_guard lock(state_->mutex);
    for (auto it = state_->entries.begin(); it != state_->entries.end();) {
        if (it->second.context) {
            ++it;
        } else {
            gone.push_back(std::move(it->second));
            it = state_->entries.erase(it);
        }
    }
    return int(state_->entries.size());
}

} // namespace support
