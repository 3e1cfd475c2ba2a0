#pragma once

#include "Support/Clock.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <memory>

namespace batchtranscription {

// How a cloud client waits for a long-running job: a status request, then a pause of `interval`,
// and so on while the pauses add up to no more than `timeout`. The budget counts only the pauses,
// never the time the requests take.
struct Poller {
    // Pauses for the duration, then calls `wake` on `context`'s thread; destroying the handle
    // ends the pause without waking.
    using Sleep = std::function<std::unique_ptr<support::TimerHandle>(
        std::chrono::milliseconds, QObject* context, std::function<void()> wake)>;

    std::chrono::milliseconds interval;
    std::chrono::milliseconds timeout;
    Sleep sleep;

    Poller(std::chrono::milliseconds interval, std::chrono::milliseconds timeout,
           Sleep sleep = on(support::Clock::system()))
        : interval(interval), timeout(timeout), sleep(std::move(sleep)) {}

    // Pauses on the clock (the monotonic wall clock for Clock::system()).
    static Sleep on(support::Clock& clock);
    // No pause: wakes from the event loop at once.
    static Sleep immediate();
    // What the transcription settings use: every 3 s for at most 1,800 s, on the clock.
    static Poller settings(support::Clock& clock = support::Clock::system());
};

} // namespace batchtranscription
