#include "WaveformState.h"

#include "Support/Clock.h"
#include "UiClock.h"

#include <algorithm>

namespace keltoui {

WaveformState::WaveformState(QObject* parent) : QObject(parent), clock_(&uiClock()) {}

void WaveformState::setLevel(double level) {
    if (level_ == level) return;
    level_ = level;
    emit inputChanged();
    if (level_ != 0) setSettled(false);
    updateStill();
}

void WaveformState::setBars(int bars) {
    bars = std::max(0, bars);
    if (bars_ == bars) return;
    bars_ = bars;
    emit inputChanged();
    // The bars take the new shape on the next frame.
    setSettled(false);
    updateStill();
}

void WaveformState::setHeight(double height) {
    if (height_ == height) return;
    height_ = height;
    emit inputChanged();
    // The bars take the new shape on the next frame.
    setSettled(false);
    updateStill();
}

void WaveformState::setBarWidth(double barWidth) {
    if (barWidth_ == barWidth) return;
    barWidth_ = barWidth;
    emit inputChanged();
    // The bars take the new shape on the next frame.
    setSettled(false);
    updateStill();
}

void WaveformState::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) return;
    reduceMotion_ = reduce;
    emit inputChanged();
    // The bars take the new shape on the next frame.
    setSettled(false);
    updateStill();
}

// With reduced motion the bars change only when the view is given new values.
void WaveformState::updateStill() {
    if (!reduceMotion_) return;
    std::vector<double> factors = levels::LevelMeter::History::hump(bars_);
    for (double& f : factors)
        f *= level_;
    setBarHeights(heights(factors, height_, barWidth_));
}

void WaveformState::frame() {
    frameAt(static_cast<double>(clock_->now().toMSecsSinceEpoch()) / 1000.0);
}

void WaveformState::frameAt(double now) {
    if (reduceMotion_) {
        updateStill();
        return;
    }
    const double smoothed = follower_.step(level_, now);
    // In silence the history empties once the smoothed level is practically gone: every bar
    // becomes a dot. The follower keeps its value.
    const bool silent = level_ == 0 && smoothed < 0.001;
    if (silent)
        history_.reset();
    else
        history_.push(smoothed, now);
    setBarHeights(heights(history_.bars(bars_, now), height_, barWidth_));
    setSettled(silent);
}

void WaveformState::setSettled(bool settled) {
    if (settled_ == settled) return;
    settled_ = settled;
    emit settledChanged();
}

QList<qreal> WaveformState::heights(const std::vector<double>& factors, double height, double barWidth) {
    QList<qreal> result;
    result.reserve(static_cast<qsizetype>(factors.size()));
    for (const double f : factors)
        result.append(std::max(barWidth, height * f));
    return result;
}

void WaveformState::setBarHeights(QList<qreal> heights) {
    if (barHeights_ == heights) return;
    barHeights_ = std::move(heights);
    emit barHeightsChanged();
}

} // namespace keltoui
