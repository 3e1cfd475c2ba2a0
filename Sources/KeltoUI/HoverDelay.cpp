/*
 * Turns hover changes into a delayed show and an immediate hide: setHovered() keeps at most one
 * scheduled call in pending_, and both paths end in setShown(), which signals only real changes.
 */
#include "HoverDelay.h"

#include "Support/Clock.h"
#include "UiClock.h"

namespace keltoui {

HoverDelay::HoverDelay(QObject* parent) : QObject(parent), clock_(&uiClock()) {}

HoverDelay::~HoverDelay() = default;

void HoverDelay::setHovered(bool hovered) {
    if (hovered_ == hovered) return;
    hovered_ = hovered;
    pending_.reset(); // a superseded delay never shows the tip
    if (hovered)
        pending_ = clock_->schedule(delay, this, [this] { setShown(true); });
    else
        setShown(false);
    emit hoveredChanged();
}

void HoverDelay::setShown(bool shown) {
    if (shown_ == shown) return;
    shown_ = shown;
    emit shownChanged();
}

} // namespace keltoui
