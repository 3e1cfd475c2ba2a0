/*
 * Drives a blinking mark and a delayed hover tip from one-shot waits on a clock. Setting an
 * unchanged value returns early, so it neither restarts a wait nor emits a signal.
 */
#include "Timing.h"

#include "Support/Clock.h"
#include "UiClock.h"

namespace keltoui {

// The clock is picked here, so a later setUiClock() does not reach this timer.
UiTimer::UiTimer() : clock_(&uiClock()) {}

UiTimer::~UiTimer() = default;

void UiTimer::start(std::chrono::milliseconds delay, QObject* context, std::function<void()> fire) {
    pending_ = clock_->schedule(delay, context, std::move(fire));
}

void UiTimer::stop() {
    pending_.reset();
}

void Blinker::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit runningChanged();
    timer_.stop();
    setMarkVisible(true);
    if (running_) scheduleFlip();
}

void Blinker::scheduleFlip() {
    timer_.start(phase, this, [this] {
        setMarkVisible(!markVisible_);
        // Each wait fires once, so a flip arms the next: hidden at 600 ms, shown at 1200 ms.
        scheduleFlip();
    });
}

void Blinker::setMarkVisible(bool visible) {
    if (markVisible_ == visible) return;
    markVisible_ = visible;
    emit markVisibleChanged();
}

void HoverDelay::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    timer_.stop(); // a superseded delay never shows the tip
    if (hovered)
        timer_.start(delay, this, [this] { setShown(true); });
    else
        setShown(false);
    // Emitted last, so on leaving, handlers already find the tip hidden.
    emit hoveredChanged();
}

void HoverDelay::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    emit shownChanged();
}

} // namespace keltoui
