/*
 * Compares a stop time plus a duration with instants the caller passes in, never with a clock of
 * its own. The running check and the seconds left share elapsed(), and only resume() changes the
 * window.
 */
#include "Storage/Meetings/ResumeWindow.h"

#include <cmath>

namespace storage {

QDateTime ResumeWindow::deadline() const {
    // Rounds to the nearest millisecond: 2.5 s adds 2500.
    return stoppedAt_.addMSecs(std::llround(duration_ * 1000.0));
}

double ResumeWindow::elapsed(const QDateTime& at) const {
    return static_cast<double>(stoppedAt_.msecsTo(at)) / 1000.0;
}

ResumeWindow::State ResumeWindow::state(const QDateTime& at) const {
    if (resumed_) return State::resumed;
    return running(at) ? State::open : State::expired;
}

double ResumeWindow::remaining(const QDateTime& at) const {
    if (resumed_ || !running(at)) return 0;
    return duration_ - elapsed(at);
}

bool ResumeWindow::resume(const QDateTime& at) {
    if (resumed_ || !running(at)) return false;
    resumed_ = true;
    return true;
}

} // namespace storage
