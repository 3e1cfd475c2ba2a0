/*
 * Advances a looping step by a timer whose active state is also the running flag; stopping keeps
 * the step, so a restart goes on from there.
 */
#include "App/Sources/Attachments/ReadingTicker.h"

#include <QTimerEvent>

namespace attachments {

void ReadingTicker::setRunning(bool running) {
    if (running == this->running()) return;
    if (running)
        timer_.start(stepMs, Qt::CoarseTimer, this);
    else
        timer_.stop();
    emit runningChanged();
}

void ReadingTicker::timerEvent(QTimerEvent* event) {
    if (event->timerId() != timer_.timerId()) return QObject::timerEvent(event);
    // Step 7 wraps to 0.
    step_ = (step_ + 1) % stepCount;
    emit stepChanged();
}

} // namespace attachments
