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

// The calls that may come early and are due now ride along with the wake-up for `firing`, after
// its own call.
void rideAlong(const void* firing);

class SystemTimer;

// The Qt timer of one scheduled call at a time. Once its call fired or was cancelled it waits,
// stopped and without a parent, for the next call on its thread rather than being deleted: a
// timer made and deleted for every call costs an object, its connections and an extra turn of
// the event loop for the deferred delete, for the frames of a waveform twenty times a second.
class CallTimer final : public QTimer {
public:
    // A timer on the current thread, as `context`'s child.
    static CallTimer* take(QObject* context);
    // Stops it and keeps it for the next call (or deletes it when enough wait already).
    static void giveBack(CallTimer* timer);
    ~CallTimer() override;

    // The call it is armed for; null while it waits.
    std::shared_ptr<SystemTimer> owner;

private:
    CallTimer();
    struct Idle {
        std::vector<CallTimer*> timers;
        ~Idle() { qDeleteAll(timers); }
    };
    static Idle& idle() {
        thread_local Idle list;
        return list;
    }
};

// One scheduled call on the system clock. Its timer lives on the context's thread as the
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
        CallTimer* timer = CallTimer::take(context);
        timer_ = timer;
        lock.unlock();

        timer->owner = shared_from_this();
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
        CallTimer* timer = nullptr;
        {
            std::lock_guard lock(mutex_);
            dropped = std::exchange(callback_, nullptr);
            // A Qt timer may only be stopped on its own thread; elsewhere it fires into nothing.
            if (timer_ && timer_->thread() == QThread::currentThread())
                timer = std::exchange(timer_, nullptr);
        }
        if (!timer) return;
        const auto self = std::exchange(timer->owner, nullptr); // `this` lives on until we return
        CallTimer::giveBack(timer);
    }

    // `timer`'s owner has been taken from it.
    void onTimeout(CallTimer* timer) {
        if (!deadline_.hasExpired()) {
            timer->owner = shared_from_this();
            start(timer);
            return;
        }
        std::function<void()> callback;
        {
            std::lock_guard lock(mutex_);
            callback = std::exchange(callback_, nullptr);
            timer_ = nullptr;
        }
        CallTimer::giveBack(timer);
        if (!callback) return;
        callback();
        rideAlong(nullptr);
    }

    // The timer is going away with its context.
    void release() {
        std::function<void()> dropped;
        std::lock_guard lock(mutex_);
        timer_ = nullptr;
        dropped = std::exchange(callback_, nullptr);
    }

private:
    void start(QTimer* timer) {
        // One QTimer interval is an int of milliseconds; longer delays re-arm until the deadline.
        const auto remaining =
            std::chrono::ceil<std::chrono::milliseconds>(deadline_.remainingTimeAsDuration());
        timer->start(std::clamp(remaining, std::chrono::milliseconds(0), std::chrono::milliseconds(INT_MAX)));
    }

    const QDeadlineTimer deadline_;
    std::mutex mutex_;
    std::function<void()> callback_;
    CallTimer* timer_ = nullptr;
    bool armed_ = false;
};

CallTimer::CallTimer() {
    setSingleShot(true);
    setTimerType(Qt::PreciseTimer);
    connect(this, &QTimer::timeout, this, [this] {
        if (const auto owner = std::exchange(this->owner, nullptr)) owner->onTimeout(this);
    });
}

CallTimer::~CallTimer() {
    if (const auto call = std::exchange(owner, nullptr)) call->release();
}

CallTimer* CallTimer::take(QObject* context) {
    auto& waiting = idle().timers;
    CallTimer* timer = nullptr;
    if (waiting.empty()) {
        timer = new CallTimer;
    } else {
        timer = waiting.back();
        waiting.pop_back();
    }
    timer->setParent(context);
    return timer;
}

void CallTimer::giveBack(CallTimer* timer) {
    // As many as are ever armed at once in practice; beyond that they go.
    constexpr std::size_t kept = 8;
    timer->stop();
    timer->setParent(nullptr);
    auto& waiting = idle().timers;
    if (waiting.size() < kept)
        waiting.push_back(timer);
    else
        timer->deleteLater(); // it may be inside its timeout signal
}

// Repeated calls on the system clock: one QTimer, as the context's child, for all of them. The
// callback is shared so that a cancel from another thread never destroys it while it runs; the
// timer is removed on its own thread. One that may come early keeps its own due time and a
// single-shot timer for it, as a call made early moves the next one.
class RepeatingTimer : public std::enable_shared_from_this<RepeatingTimer> {
public:
    RepeatingTimer(std::chrono::milliseconds interval, std::chrono::milliseconds early, std::function<void()> callback)
        : interval_(interval), early_(std::clamp(early, std::chrono::milliseconds(0), interval / 2)),
          callback_(std::make_shared<std::function<void()>>(std::move(callback))) {}

    // On the context's thread.
    void arm(QObject* context) {
        std::unique_lock lock(mutex_);
        armed_ = true;
        if (!callback_) return; // cancelled before it got here
        auto* timer = new QTimer(context);
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(mayComeEarly());
        timer_ = timer;
        lock.unlock();

        auto self = shared_from_this();
        QObject::connect(timer, &QObject::destroyed, [self] { self->release(); });
        QObject::connect(timer, &QTimer::timeout, timer, [self] { self->fire(true); });
        if (mayComeEarly()) {
            due_ = std::chrono::steady_clock::now() + interval_;
            riders().push_back(self);
        }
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

    // Makes the calls of this thread that may come early now and are due within their leeway,
    // except `firing`'s own.
    static void rideAlong(const void* firing) {
        std::vector<std::shared_ptr<RepeatingTimer>> due;
        std::erase_if(riders(), [&](const std::weak_ptr<RepeatingTimer>& weak) {
            const auto rider = weak.lock();
            if (!rider || !rider->live()) return true;
            if (rider.get() != firing) due.push_back(rider);
            return false;
        });
        // Outside the list: a call may set up or cancel others, or run an event loop of its own.
        for (const auto& rider : due)
            if (rider->due_ - std::chrono::steady_clock::now() <= rider->early_) rider->fire(false);
    }

private:
    bool mayComeEarly() const { return early_.count() > 0; }

    bool live() {
        std::lock_guard lock(mutex_);
        return callback_ != nullptr;
    }

    // `woken`: by its own timer rather than riding along with another.
    void fire(bool woken) {
        std::shared_ptr<std::function<void()>> callback;
        QTimer* timer = nullptr;
        {
            std::lock_guard lock(mutex_);
            callback = callback_;
            timer = timer_;
        }
        if (!callback) return;
        if (mayComeEarly() && timer) {
            // On the cadence of the first call, skipping those a late or early call stood for.
            const auto now = std::chrono::steady_clock::now();
            do
                due_ += interval_;
            while (due_ - now <= early_);
            timer->start(std::chrono::ceil<std::chrono::milliseconds>(due_ - now));
        }
        (*callback)();
        // After the call, so that it may still cancel the others.
        if (woken) rideAlong(this);
    }

    void release() {
        std::shared_ptr<std::function<void()>> dropped;
        std::lock_guard lock(mutex_);
        timer_ = nullptr;
        dropped = std::exchange(callback_, nullptr);
    }

    // The calls of the current thread that may come early.
    static std::vector<std::weak_ptr<RepeatingTimer>>& riders() {
        thread_local std::vector<std::weak_ptr<RepeatingTimer>> list;
        return list;
    }

    const std::chrono::milliseconds interval_;
    const std::chrono::milliseconds early_;
    std::mutex mutex_;
    std::shared_ptr<std::function<void()>> callback_;
    QTimer* timer_ = nullptr;
    bool armed_ = false;
    // Only on the context's thread.
    std::chrono::steady_clock::time_point due_;
};

void rideAlong(const void* firing) {
    RepeatingTimer::rideAlong(firing);
}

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
                                        std::function<void()> callback, std::chrono::milliseconds early) override {
        return armOn(context,
                     std::make_shared<RepeatingTimer>(std::max(interval, std::chrono::milliseconds(1)), early,
                                                      std::move(callback)),
                     "repeat()");
    }
};

} // namespace

std::unique_ptr<TimerHandle> Clock::repeat(std::chrono::milliseconds interval, QObject* context,
                                           std::function<void()> callback, std::chrono::milliseconds) {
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
