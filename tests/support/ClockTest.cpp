/*
 * Checks one timer interface in two forms: ManualClock, which a test moves by hand, and
 * Clock::system(), which runs on real time and the event loop of the context's thread. Scheduling
 * returns a handle; cancelling or destroying it, or destroying the context object, ends the call
 * and frees what its callback holds. The manual tests compare exact orders and times. The system
 * tests mostly check that nothing comes too soon, and pump events until a condition holds. To show
 * that a call did not come, they wait for a later sentinel call.
 */
#include "Support/Clock.h"

#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>

using namespace support;
using namespace std::chrono_literals;

namespace {

const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);

// Called within a callback, this gives the time the clock shows to that callback, as a small
// offset instead of a full timestamp.
qint64 sinceStart(const Clock& clock) {
    return start.msecsTo(clock.now());
}

} // namespace

// ---- ManualClock ----------------------------------------------------------------------------

TEST(ManualClockTest, RunsDueCallbacksByDueTimeThenSchedulingOrderAtTheirDueTime) {
    ManualClock clock(start);
    QObject context;
    struct Scheduled {
        int delayMs;
        char name;
    };
    // Two pairs share a due time, b with e and a with c, to show that ties go by order of
    // scheduling. The call due at once is scheduled last, and f lies 1 ms beyond the first
    // advance.
    const Scheduled table[] = {{30, 'a'}, {10, 'b'}, {30, 'c'}, {20, 'd'}, {10, 'e'}, {31, 'f'}, {0, 'g'}};
    std::string order;
    std::vector<qint64> seenAt;
    // The handles are kept because a call ends with its handle; a discarded return value would
    // cancel at once.
    std::vector<std::unique_ptr<TimerHandle>> handles;
    for (const auto& s : table) {
        // s is copied into the callback, which runs after the loop has ended.
        handles.push_back(clock.schedule(std::chrono::milliseconds(s.delayMs), &context, [&, s] {
            order += s.name;
            seenAt.push_back(sinceStart(clock));
        }));
    }
    // Even a delay of 0 does not run within schedule itself; time has to be advanced first, if
    // only to the present.
    EXPECT_EQ(order, "");
    clock.advance(30ms);
    EXPECT_EQ(order, "gbedac");
    // The clock stops at each due time on its way, so b sees 10 and not the 30 at which the
    // advance ends.
    EXPECT_EQ(seenAt, (std::vector<qint64>{0, 10, 10, 20, 30, 30}));
    EXPECT_EQ(sinceStart(clock), 30);
    EXPECT_EQ(clock.pendingCount(), 1);
    clock.advance(1ms);
    EXPECT_EQ(order, "gbedacf");
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClockTest, CallbacksScheduledByCallbacksRunWhenDueWithinTheSameAdvance) {
    ManualClock clock(start);
    QObject context;
    std::string order;
    std::vector<std::unique_ptr<TimerHandle>> handles;
    // name and more are copied because the callback runs after this helper has returned. The
    // handle goes into the outer vector, so calls scheduled from within a callback stay alive as
    // well.
    auto at = [&](std::chrono::milliseconds delay, char name, std::function<void()> more = {}) {
        handles.push_back(clock.schedule(delay, &context, [&order, name, more] {
            order += name;
            if (more) more();
        }));
    };
    at(10ms, 'a', [&] {
        at(0ms, 'b');  // due at 10, after everything already due at 10
        at(5ms, 'c');  // due at 15
        at(10ms, 'd'); // due at 20: the end of the span counts
        at(11ms, 'e'); // due at 21: next time
    });
    at(10ms, 'f');
    clock.advance(20ms);
    // At 10 come a and f, both scheduled beforehand, then b, which a added with no delay. c
    // follows at 15 and d at 20, and e at 21 is the one still pending.
    EXPECT_EQ(order, "afbcd");
    EXPECT_EQ(clock.pendingCount(), 1);
    EXPECT_EQ(sinceStart(clock), 20);
}

TEST(ManualClockTest, CancelledAndDroppedHandlesNeverRunAndReleaseTheirCallback) {
    ManualClock clock(start);
    QObject context;
    int runs = 0;
    // The callbacks hold copies of the token, so watch expires once the last of them is destroyed,
    // not merely skipped.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;

    auto cancelled = clock.schedule(5ms, &context, [&runs, token] { ++runs; });
    auto dropped = clock.schedule(5ms, &context, [&runs, token] { ++runs; });
    // The test's own reference has to go first, or watch could not expire whatever the clock did.
    token.reset();
    cancelled->cancel();
    dropped.reset();
    // Time has not moved yet: the callbacks are freed by the cancel and the reset, not when they
    // would have been due.
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(clock.pendingCount(), 0);

    auto ran = clock.schedule(5ms, &context, [&runs] { ++runs; });
    clock.advance(10ms);
    EXPECT_EQ(runs, 1);
    ran->cancel(); // after it ran: nothing happens
    cancelled->cancel();
}

TEST(ManualClockTest, RepeatsOnTheCadenceOfItsFirstCallUntilCancelledFromWithin) {
    ManualClock clock(start);
    QObject context;
    std::vector<qint64> seenAt;
    std::unique_ptr<TimerHandle> handle;
    // handle is declared before this line so that the callback can cancel the repetition through
    // it. By the time the callback first runs, the assignment is done.
    handle = clock.repeat(34ms, &context, [&] {
        seenAt.push_back(sinceStart(clock));
        if (seenAt.size() == 4) handle->cancel();
    });
    clock.advance(33ms);
    EXPECT_TRUE(seenAt.empty());
    // This one advance covers many intervals, and they count from the repeat call and not from the
    // advance: the next run is at 34, 1 ms on. Without the cancel in the fourth call there would
    // be 30 runs up to 1033.
    clock.advance(1000ms);
    EXPECT_EQ(seenAt, (std::vector<qint64>{34, 68, 102, 136}));
    EXPECT_EQ(clock.pendingCount(), 0);

    // A zero interval counts as 1 ms rather than running without end; a gone context ends it.
    auto context2 = std::make_unique<QObject>();
    int runs = 0;
    auto fast = clock.repeat(0ms, context2.get(), [&] { ++runs; });
    clock.advance(5ms);
    EXPECT_EQ(runs, 5);
    context2.reset();
    clock.advance(5ms);
    EXPECT_EQ(runs, 5);
    EXPECT_EQ(clock.pendingCount(), 0);
}

TEST(ManualClockTest, HandlesOutliveTheClock) {
    // Held by pointer so that the clock can be destroyed before the handle.
    auto clock = std::make_unique<ManualClock>(start);
    QObject context;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto handle = clock->schedule(5ms, &context, [token] {});
    token.reset();
    clock.reset(); // pending callbacks go with the clock
    EXPECT_TRUE(watch.expired());
    // Neither cancelling nor destroying the handle may reach into the clock, which no longer
    // exists.
    handle->cancel();
    handle.reset();
}

TEST(ManualClockTest, SkipsCallbacksWhoseContextIsGone) {
    ManualClock clock(start);
    auto early = std::make_unique<QObject>();
    auto late = std::make_unique<QObject>();
    QObject survivor;
    std::string order;
    auto h1 = clock.schedule(1ms, early.get(), [&] { order += 'x'; });
    early.reset();
    // The entry disappears with its context at once, without waiting for its due time.
    EXPECT_EQ(clock.pendingCount(), 0);
    auto h2 = clock.schedule(2ms, &survivor, [&] {
        order += 'a';
        late.reset(); // destroyed by an earlier callback of the same advance
    });
    auto h3 = clock.schedule(3ms, late.get(), [&] { order += 'y'; });
    auto h4 = clock.schedule(4ms, &survivor, [&] { order += 'b'; });
    // A null context counts like one that is gone, so z never runs.
    auto h5 = clock.schedule(5ms, nullptr, [&] { order += 'z'; });
    // a runs at 2 and destroys the context of the call due at 3, so whether a context still lives
    // has to be asked just before its callback and not once at the start of the advance.
    clock.advance(10ms);
    EXPECT_EQ(order, "ab");
}

TEST(ManualClockTest, CallbackMayCancelALaterOneOrItsOwnHandle) {
    ManualClock clock(start);
    QObject context;
    std::string order;
    // Declared ahead of self, whose callback refers to it, though it is filled after self is
    // scheduled. Nothing runs until the advance, when both are set.
    std::unique_ptr<TimerHandle> later;
    std::unique_ptr<TimerHandle> self;
    self = clock.schedule(1ms, &context, [&] {
        order += 'a';
        later->cancel();
        // This destroys the handle while its own callback is running, so the clock must cope with
        // losing the entry it is at work on.
        self.reset();
    });
    later = clock.schedule(2ms, &context, [&] { order += 'b'; });
    clock.advance(5ms);
    EXPECT_EQ(order, "a");
}

TEST(ManualClockTest, SetMovesForwardLikeAdvanceAndBackWithoutRunning) {
    ManualClock clock(start);
    QObject context;
    int runs = 0;
    auto handle = clock.schedule(100ms, &context, [&] { ++runs; });

    // Going back leaves the due time where it was, at 100 after start, now 1100 ms ahead.
    clock.set(start.addMSecs(-1000));
    EXPECT_EQ(sinceStart(clock), -1000);
    clock.advance(-5ms); // time does not go back through advance
    EXPECT_EQ(sinceStart(clock), -1000);
    EXPECT_EQ(runs, 0);

    // 1 ms short of the due time, then exactly on it: set runs what is due up to and including the
    // new time.
    clock.set(start.addMSecs(99));
    EXPECT_EQ(runs, 0);
    clock.set(start.addMSecs(100));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(clock.now().timeSpec(), Qt::UTC);
}

TEST(ManualClockTest, MonotonicReadingMovesWithItsOwnTime) {
    ManualClock clock(start);
    const auto first = clock.monotonic();
    // The first reading equals the start time in milliseconds since 1970, which makes readings
    // predictable in a test.
    EXPECT_EQ(first, std::chrono::milliseconds(1'700'000'000'000));
    clock.advance(1234ms);
    EXPECT_EQ(clock.monotonic() - first, 1234ms);
}

// ---- Clock::system() ------------------------------------------------------------------------

// /proc/uptime is the kernel's own boot-time count, sleep included: the reading must agree with it.
TEST(SystemClockTest, MonotonicReadingCountsFromBootLikeTheKernelsUptime) {
    QFile uptime(QStringLiteral("/proc/uptime"));
    ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
    // The kernel's figure is read between two readings of the clock and must lie between them. Its
    // first field is the uptime in seconds. The tolerance of 0.011 covers one step of 10 ms and a
    // little more.
    const double before = std::chrono::duration<double>(Clock::system().monotonic()).count();
    const double kernel = uptime.readAll().split(' ').value(0).toDouble();
    const double after = std::chrono::duration<double>(Clock::system().monotonic()).count();
    EXPECT_GE(kernel, before - 0.011); // uptime has centisecond steps
    EXPECT_LE(kernel, after + 0.011);
    std::this_thread::sleep_for(20ms);
    EXPECT_GE(Clock::system().monotonic() - std::chrono::duration_cast<std::chrono::nanoseconds>(
                                               std::chrono::duration<double>(after)),
              20ms);
}

TEST(SystemClockTest, RunsAfterTheDelayOnTheContextsThread) {
    QThread worker;
    worker.start();
    auto context = std::make_unique<QObject>();
    context->moveToThread(&worker);

    // Written on the worker and read on the main thread, hence atomic.
    std::atomic<QThread*> ranOn = nullptr;
    const auto begin = std::chrono::steady_clock::now();
    std::atomic<std::chrono::steady_clock::time_point> ranAt{};
    auto handle = Clock::system().schedule(30ms, context.get(), [&] {
        // The time is stored before the thread, because the main thread stops waiting as soon as
        // ranOn is set and then reads ranAt.
        ranAt = std::chrono::steady_clock::now();
        ranOn = QThread::currentThread();
    });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return ranOn.load() != nullptr; }));
    EXPECT_EQ(ranOn.load(), &worker);
    EXPECT_GE(ranAt.load() - begin, 30ms);

    handle->cancel(); // after it ran
    // The worker must have ended before the context is destroyed from here, since a QObject may
    // not be deleted while its own thread could be delivering events to it. The handle goes last
    // and so outlives its context.
    worker.quit();
    worker.wait();
    context.reset();
    handle.reset();
}

TEST(SystemClockTest, ScheduleFromAThreadWithoutEventLoop) {
    QObject context; // lives on the main thread
    // A plain pointer is enough, as the callback runs on the main thread, where it is also read.
    QThread* ranOn = nullptr;
    std::unique_ptr<TimerHandle> handle;
    // A std::thread has no Qt event loop, so a timer living there would never fire; the call has
    // to be handed to the context's thread. Joining ensures that handle is set before it is used
    // again.
    std::thread([&] {
        handle = Clock::system().schedule(0ms, &context, [&] { ranOn = QThread::currentThread(); });
    }).join();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return ranOn != nullptr; }));
    EXPECT_EQ(ranOn, QThread::currentThread());
}

TEST(SystemClockTest, CancelledOrDestroyedHandlesNeverRun) {
    QObject context;
    int runs = 0;
    auto cancelledHere = Clock::system().schedule(10ms, &context, [&] { ++runs; });
    auto cancelledElsewhere = Clock::system().schedule(10ms, &context, [&] { ++runs; });
    auto destroyed = Clock::system().schedule(10ms, &context, [&] { ++runs; });
    cancelledHere->cancel();
    // The main thread waits in join and handles no events meanwhile, so the timer cannot fire
    // while the other thread cancels it.
    std::thread([&] { cancelledElsewhere->cancel(); }).join();
    destroyed.reset();

    // The sentinel is due 50 ms after the three calls. Once it has come, any of them still alive
    // would have had its turn.
    bool sentinel = false;
    auto after = Clock::system().schedule(60ms, &context, [&] { sentinel = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return sentinel; }));
    EXPECT_EQ(runs, 0);
}

TEST(SystemClockTest, DestroyedContextReleasesTheCallbackUnrun) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    bool ran = false;

    auto direct = std::make_unique<QObject>();
    auto viaThread = std::make_unique<QObject>();
    auto first = Clock::system().schedule(10ms, direct.get(), [&ran, token] { ran = true; });
    std::unique_ptr<TimerHandle> second;
    // From another thread the timer is set up by a posted call, which the context's end drops.
    std::thread([&] {
        second = Clock::system().schedule(10ms, viaThread.get(), [&ran, token] { ran = true; });
    }).join();
    // From here on just the two callbacks hold the token.
    token.reset();
    direct.reset();
    viaThread.reset();
    // No events have been processed since the contexts went, so both callbacks were freed by the
    // destruction itself, the posted one included.
    EXPECT_TRUE(watch.expired());

    bool sentinel = false;
    QObject context;
    auto after = Clock::system().schedule(40ms, &context, [&] { sentinel = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return sentinel; }));
    EXPECT_FALSE(ran);
    first->cancel(); // context already gone
    second.reset();
}

TEST(SystemClockTest, LeavesNothingBehindOnALongLivedContext) {
    QObject context;
    // An hour keeps the timers from firing, so whatever is left on the context afterwards would
    // come from the cancelling.
    for (int i = 0; i < 50; ++i)
        Clock::system().schedule(1h, &context, [] {})->cancel();
    bool ran = false;
    auto handle = Clock::system().schedule(0ms, &context, [&] { ran = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return ran; }));
    // An object given to deleteLater goes when its DeferredDelete event is delivered, so
    // outstanding ones are delivered here before the children are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.children().isEmpty());
}

// The timer of a call that came serves the next one, whichever its context: the first context's
// end takes nothing from it, also when the next call is set up within the call.
TEST(SystemClockTest, ATimerServesTheNextCallOnceItsOwnCame) {
    auto first = std::make_unique<QObject>();
    bool ran = false;
    auto handle = Clock::system().schedule(0ms, first.get(), [&] { ran = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return ran; }));
    // The timer has left the context right after its call, without any deferred deletion being
    // delivered first.
    EXPECT_TRUE(first->children().isEmpty());

    QObject second;
    int runs = 0;
    std::unique_ptr<TimerHandle> inner;
    auto outer = Clock::system().schedule(0ms, &second, [&] {
        ++runs;
        // Set up while the outer call is still running, the moment at which its timer could be
        // handed on too early.
        inner = Clock::system().schedule(5ms, &second, [&] { ++runs; });
    });
    // Destroyed after the outer call is scheduled and before it can run. If the timer taken over
    // from the first call still belonged to this context, it would die here and runs would stay at
    // 0.
    first.reset();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return runs == 2; }));
    EXPECT_TRUE(second.children().isEmpty());
}

TEST(SystemClockTest, RepeatsOnOneTimerUntilCancelledFromWithinOrElsewhere) {
    QObject context;
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    std::vector<std::chrono::steady_clock::time_point> seenAt;
    std::unique_ptr<TimerHandle> handle;
    const auto begin = std::chrono::steady_clock::now();
    // The callback holds the token, so its release can be seen through watch after the cancel from
    // within.
    handle = Clock::system().repeat(20ms, &context, [&, token] {
        seenAt.push_back(std::chrono::steady_clock::now());
        EXPECT_EQ(context.children().size(), 1); // the one timer, not one per call
        if (seenAt.size() == 3) handle->cancel();
    });
    token.reset();
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return seenAt.size() >= 3; }));
    EXPECT_TRUE(watch.expired()); // released by the cancel within
    bool sentinel = false;
    // 80 ms leave room for further intervals of 20 ms, so a repetition that survived its cancel
    // would add to seenAt.
    auto after = Clock::system().schedule(80ms, &context, [&] { sentinel = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return sentinel; }));
    ASSERT_EQ(seenAt.size(), 3u);
    // Only lower bounds: a busy machine may be late, but the third call must not come before three
    // full intervals.
    EXPECT_GE(seenAt[0] - begin, 20ms);
    EXPECT_GE(seenAt[2] - begin, 60ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.children().isEmpty());

    // Cancelled on another thread: no more calls, and the timer goes on its own thread.
    std::atomic<int> runs = 0;
    auto elsewhere = Clock::system().repeat(5ms, &context, [&] { ++runs; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return runs.load() >= 2; }));
    std::thread([&] { elsewhere->cancel(); }).join();
    // Calls come on this thread, which was waiting in join, so none can slip in between the cancel
    // and this reading.
    const int seen = runs;
    sentinel = false;
    after = Clock::system().schedule(40ms, &context, [&] { sentinel = true; });
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return sentinel; }));
    EXPECT_EQ(runs.load(), seen);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.children().isEmpty());
}

// A call that may come early rides along with the wake-up for another call that falls within its
// leeway, just after it; alone, it comes on time. Either way it comes once per interval.
TEST(SystemClockTest, ACallThatMayComeEarlyRidesAlongWithAnotherWakeUp) {
    using Steady = std::chrono::steady_clock;
    QObject context;
    std::vector<std::pair<char, Steady::time_point>> seen;
    const auto begin = Steady::now();
    // The last argument is the leeway: a call due after 40 ms may come up to 20 ms early.
    auto rider = Clock::system().repeat(40ms, &context, [&] { seen.push_back({'r', Steady::now()}); }, 20ms);
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return seen.size() >= 2; }));
    ASSERT_EQ(seen.size(), 2u);
    // With no other wake-up to join, the leeway must not be used.
    EXPECT_GE(seen[0].second - begin, 40ms);
    EXPECT_GE(seen[1].second - begin, 80ms);

    seen.clear();
    // A wake-up each 8 ms gives the rider several to choose from within its 20 ms of leeway.
    auto frames = Clock::system().repeat(8ms, &context, [&] { seen.push_back({'f', Steady::now()}); });
    const auto beside = Steady::now();
    // The condition is the time itself, so events are pumped for a full second whatever calls
    // come.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return Steady::now() - beside >= 1s; }));
    frames.reset();
    rider.reset();
    int riders = 0, ridden = 0;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        if (seen[i].first != 'r') continue;
        ++riders;
        // A ride is an r directly after an f and less than 1 ms behind it; an r that stands first
        // has nothing to ride on.
        if (i > 0 && seen[i - 1].first == 'f' && seen[i].second - seen[i - 1].second < 1ms) ++ridden;
    }
    // 1 s holds 25 intervals of 40 ms. Coming early must not shorten the interval: a rider that
    // came each time 20 ms after its last call would count about 50.
    EXPECT_NEAR(riders, 25, 3);
    // Three quarters leave room for delays of the machine: of 25 calls, 18 must have ridden along.
    EXPECT_GE(ridden, riders * 3 / 4);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(context.children().isEmpty());
}

TEST(SystemClockTest, RepeatEndsWithItsContext) {
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> watch = token;
    auto context = std::make_unique<QObject>();
    int runs = 0;
    auto handle = Clock::system().repeat(5ms, context.get(), [&runs, token] { ++runs; });
    token.reset();
    // At least one run first, so that the context ends a repetition already under way and not one
    // still waiting for its first call.
    EXPECT_TRUE(testsupport::processEventsUntil([&] { return runs >= 1; }));
    context.reset();
    // Freed together with the context, although the handle still exists.
    EXPECT_TRUE(watch.expired());
    handle->cancel(); // context already gone
}

TEST(SystemClockTest, NowIsUtcWallTime) {
    // The reading is taken between two of Qt's own. Equality is allowed on both sides, as all
    // three may fall into the same millisecond.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QDateTime now = Clock::system().now();
    EXPECT_EQ(now.timeSpec(), Qt::UTC);
    EXPECT_GE(now, before);
    EXPECT_LE(now, QDateTime::currentDateTimeUtc());
}
