#include "App/Sources/Sidebar/WorkingDotsPhase.h"

#include "KeltoUI/Design/UiClock.h"
#include "Support/Clock.h"

#include <algorithm>

namespace app {

WorkingDotsPhase::WorkingDotsPhase(QObject* parent) : QObject(parent) {}

int WorkingDotsPhase::phaseAt(qint64 msSinceEpoch) {
    if (msSinceEpoch < 0) return 0;
    return int((msSinceEpoch / stepMs) % 4);
}

QList<qreal> WorkingDotsPhase::opacitiesAt(qint64 msSinceEpoch) {
    const int phase = phaseAt(msSinceEpoch);
    const int before = (phase + 3) % 4;
    const qint64 into = msSinceEpoch < 0 ? fadeMs : msSinceEpoch % stepMs;
    const double t = double(std::min(fadeMs, into / fadeStepMs * fadeStepMs)) / double(fadeMs);
    const double eased = t < 0.5 ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    QList<qreal> opacities;
    for (int dot = 0; dot < 3; ++dot) {
        const qreal from = dot < before ? lit : dim;
        const qreal to = dot < phase ? lit : dim;
        // Exactly lit or dim once faded: the next step starts from the same value.
        opacities.append(eased >= 1 ? to : from + (to - from) * eased);
    }
    return opacities;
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
    QList<qreal> opacities = opacitiesAt(now);
    if (opacities != opacities_) {
        opacities_ = std::move(opacities);
        emit opacitiesChanged();
    }
    // The next step of the fade, or else the next whole step.
    const qint64 into = now >= 0 ? now % stepMs : 0;
    const qint64 wait = into < fadeMs ? fadeStepMs - into % fadeStepMs : stepMs - into;
    timer_.start(std::chrono::milliseconds(wait), this, [this] { tick(); });
}

} // namespace app
