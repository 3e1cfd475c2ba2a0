#pragma once

#include <QDateTime>
#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace support {

// A scheduled callback. Destroying or cancelling the handle stops it from firing.
// Cancelling is safe at any time and from any thread: before or after the callback ran, after
// its context or its clock was destroyed, and more than once. It releases the callback (and what
// it captured) at once; it does not wait for a callback that is running on another thread.
class TimerHandle {
public:
    virtual ~TimerHandle() = default;
    virtual void cancel() = 0;
};

// Everything that reads the time or waits goes through a Clock, so tests can drive time by hand.
class Clock {
public:
    virtual ~Clock() = default;

    // The current point in time, in UTC.
    virtual QDateTime now() const = 0;

    // A reading for measuring elapsed time: never goes back with the wall clock and keeps counting
    // while the computer sleeps. Only differences of two readings mean anything.
    virtual std::chrono::nanoseconds monotonic() const = 0;

    // Calls `callback` once, after `delay`, on the thread of `context` (and not at all when
    // `context` is destroyed first or the handle is cancelled or destroyed).
    // `context` must not be null (with null the callback never runs); a negative delay counts
    // as zero. When `context` is destroyed first, the callback is released without running.
    virtual std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                                  std::function<void()> callback) = 0;

    // Calls `callback` every `interval` (at least 1 ms), first one interval from now, on the
    // thread of `context`, until the handle is cancelled or destroyed or `context` is destroyed.
    // The calls keep their cadence: one that runs late does not push back the ones after it.
    // Cancelling from within the callback stops it from running again. The system clock keeps
    // one Qt timer for all the calls rather than one per call.
    // With `early`, the system clock may make a call up to that much before its time, when the
    // thread wakes for another of its calls then: a call that need not be exact costs no wake-up
    // of its own, and the calls still come once per interval. Other clocks call on time.
    virtual std::unique_ptr<TimerHandle> repeat(std::chrono::milliseconds interval, QObject* context,
                                                std::function<void()> callback,
                                                std::chrono::milliseconds early = std::chrono::milliseconds(0));

    // The process-wide wall clock with Qt timers. The delay is measured on the monotonic clock
    // from the call of schedule() and the callback never runs before it has passed, also for
    // delays beyond the range of one Qt timer. `context`'s thread needs a running event loop;
    // schedule() itself may be called from any thread.
    static Clock& system();
};

// A clock for tests: time stands still until `advance` moves it; due callbacks then run in
// order of their due time, synchronously, on the calling thread.
// Callbacks due at the same time run in the order they were scheduled. While a callback runs,
// now() is its due time; callbacks it schedules run in the same advance when they fall due
// within it. Callbacks whose context is gone by then are skipped and dropped. Thread-safe.
class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC));
    ~ManualClock() override; // pending callbacks are dropped unrun

    QDateTime now() const override;
    // Its own time: now() as nanoseconds since 1970, so it moves exactly as advance() says.
    std::chrono::nanoseconds monotonic() const override;
    std::unique_ptr<TimerHandle> schedule(std::chrono::milliseconds delay, QObject* context,
                                          std::function<void()> callback) override;

    // Moves time forward by `by`, running what falls due, and ends at now() + by. Time only
    // moves forward here: a negative `by` does nothing.
    void advance(std::chrono::milliseconds by);
    // Later than now(): the same as advance(). Earlier: time goes back and nothing runs.
    void set(const QDateTime& to);
    // Callbacks still waiting to run (cancelled ones and those whose context is gone excluded).
    int pendingCount() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

} // namespace support
