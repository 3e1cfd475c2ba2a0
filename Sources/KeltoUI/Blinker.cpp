/*
 * Blinks a mark while running: each flip schedules the next, and stopping leaves the mark visible.
 */
#include "Blinker.h"

#include "Support/Clock.h"
#include "UiClock.h"

namespace keltoui {

Blinker::Blinker(QObject* parent) : QObject(parent), clock_(&uiClock()) {}

Blinker::~Blinker() = default;

void Blinker::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit runningChanged();
    restart();
}

void Blinker::restart() {
    timer_.reset();
    // Showing the mark before scheduling makes a restarted blink begin with its visible phase.
    setMarkVisible(true);
    if (running_) scheduleFlip();
}

void Blinker::scheduleFlip() {
    timer_ = clock_->schedule(phase, this, [this] {
        setMarkVisible(!markVisible_);
        scheduleFlip();
    });
}

void Blinker::setMarkVisible(bool visible) {
    // A restart while the mark already shows emits nothing.
    if (markVisible_ == visible) return;
    markVisible_ = visible;
    emit markVisibleChanged();
}

} // namespace keltoui
