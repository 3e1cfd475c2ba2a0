#include "App/Sources/Sidebar/WorkingDotsPhase.h"

#include "KeltoUI/Design/UiClock.h"
#include "Support/Clock.h"

namespace app {

WorkingDotsPhase::WorkingDotsPhase(QObject* parent) : QObject(parent) {}

int WorkingDotsPhase::phaseAt(qint64 msSinceEpoch) {
    if (msSinceEpoch < 0) return 0;
    return int((msSinceEpoch / stepMs) % 4);
}

void WorkingDotsPhase::setRunning(bool running) {
    if (running == running_) return;
    running_ = running;
    emit runningChanged();
    if (running_)
        tick();
    else
        timer_.stop();
}

void WorkingDotsPhase::tick() {
    const qint64 now = keltoui::uiClock().now().toMSecsSinceEpoch();
    const int phase = phaseAt(now);
    if (phase != phase_) {
        phase_ = phase;
        emit phaseChanged();
    }
    // The next whole step.
    const qint64 wait = stepMs - (now >= 0 ? now % stepMs : 0);
    timer_.start(std::chrono::milliseconds(wait), this, [this] { tick(); });
}

} // namespace app
