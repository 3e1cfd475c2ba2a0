/*
 * Builds the pauses between a job's status requests, all of them timers scheduled on a clock.
 */
#include "Poller.h"

namespace batchtranscription {

Poller::Sleep Poller::on(support::Clock& clock) {
    // The clock is held by reference, so it must outlive every copy of the returned function.
    return [&clock](std::chrono::milliseconds duration, QObject* context, std::function<void()> wake) {
        return clock.schedule(duration, context, std::move(wake));
    };
}

Poller::Sleep Poller::immediate() {
    return [](std::chrono::milliseconds, QObject* context, std::function<void()> wake) {
        return support::Clock::system().schedule(std::chrono::milliseconds(0), context, std::move(wake));
    };
}

Poller Poller::settings(support::Clock& clock) {
    return Poller(std::chrono::seconds(3), std::chrono::seconds(1800), on(clock));
}

} // namespace batchtranscription
