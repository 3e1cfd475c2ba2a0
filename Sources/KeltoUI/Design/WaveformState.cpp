#include "WaveformState.h"

#include "Support/Clock.h"
#include "UiClock.h"

#include <QPainter>
#include <QQuickWindow>
#include <QSGRenderNode>
#include <QSGRendererInterface>
#include <algorithm>
#include <cmath>
#include <utility>

namespace keltoui {

namespace {
// The grid of frames, within "at most framesPerSecond".
constexpr qint64 frameIntervalMs = (1000 + WaveformState::framesPerSecond - 1) / WaveformState::framesPerSecond;
// Frames looked ahead for one that shows something; the clock wakes after as many at the latest.
constexpr int lookAhead = 8;
// Frames behind after which the ones missed are let go rather than stepped.
constexpr qint64 catchUpLimit = 30;
// px: on whole pixels a bar is redrawn once its height is a pixel off the pixels drawn. Half a
// pixel, as rounding goes, would flip a pixel back and forth with every frame while a height
// hovers half-way between two, for next to no motion.
constexpr double wholePixelStep = 1.0;
} // namespace

WaveformState::WaveformState(QObject* parent) : QObject(parent), clock_(&uiClock()) {}

WaveformState::~WaveformState() = default;

void WaveformState::setClock(support::Clock& clock) {
    clock_ = &clock;
    if (animating()) startFrames();
}

void WaveformState::setRunning(bool running) {
    if (running_ == running) return;
    running_ = running;
    emit inputChanged();
    updateFrames();
}

void WaveformState::updateFrames() {
    const bool wanted = running_ && !reduceMotion_ && !settled_;
    if (wanted == animating_) return;
    animating_ = wanted;
    if (wanted)
        startFrames();
    else
        nextFrame_.reset();
    emit animatingChanged();
}

void WaveformState::startFrames() {
    // The first frame comes at once, as the bars may have stood still for a while.
    gridStartMs_ = nowMs();
    gridNext_ = 0;
    plannedMs_ = gridStartMs_;
    nextFrame_ = clock_->schedule(std::chrono::milliseconds(0), this, [this] { frameDue(); });
}

qint64 WaveformState::nowMs() const {
    return clock_->now().toMSecsSinceEpoch();
}

qint64 WaveformState::gridMs(qint64 index) const {
    return gridStartMs_ + index * frameIntervalMs;
}

void WaveformState::frameDue() {
    nextFrame_.reset(); // it has come
    catchUp(nowMs(), true);
    planFrame();
}

void WaveformState::catchUp(qint64 untilMs, bool including) {
    if (!animating_) return;
    // After a stall only the latest frame missed: as a timer would not make up for the others.
    const qint64 behind = (untilMs - gridMs(gridNext_)) / frameIntervalMs;
    if (behind > catchUpLimit) gridNext_ += behind;
    while (animating_ && (gridMs(gridNext_) < untilMs || (including && gridMs(gridNext_) == untilMs)))
        frameAt(static_cast<double>(gridMs(gridNext_++)) / 1000.0);
}

void WaveformState::planFrame() {
    if (!animating_) return;
    // The frames until the one that shows something change nothing: they can wait for it.
    Motion ahead = motion_;
    qint64 index = gridNext_;
    for (int i = 1; i < lookAhead && !shows(advance(ahead, static_cast<double>(gridMs(index)) / 1000.0)); ++i)
        ++index;
    const qint64 due = gridMs(index);
    if (nextFrame_ && due == plannedMs_) return;
    plannedMs_ = due;
    nextFrame_ = clock_->schedule(std::chrono::milliseconds(std::max<qint64>(0, due - nowMs())), this,
                                  [this] { frameDue(); });
}

void WaveformState::setWholePixels(bool whole) {
    if (wholePixels_ == whole) return;
    wholePixels_ = whole;
    emit inputChanged();
    planFrame();
}

void WaveformState::setLevel(double level) {
    if (level_ == level) return;
    // The frames before now had the level before.
    catchUp(nowMs(), false);
    level_ = level;
    emit inputChanged();
    if (settled_ && showsAgainstSettled(level_)) setSettled(false);
    updateStill();
    planFrame();
}

void WaveformState::setBars(int bars) {
    bars = std::max(0, bars);
    if (bars_ == bars) return;
    bars_ = bars;
    reshaped();
}

void WaveformState::setHeight(double height) {
    if (height_ == height) return;
    height_ = height;
    reshaped();
}

void WaveformState::setBarWidth(double barWidth) {
    if (barWidth_ == barWidth) return;
    barWidth_ = barWidth;
    reshaped();
}

void WaveformState::setReduceMotion(bool reduce) {
    if (reduceMotion_ == reduce) return;
    reduceMotion_ = reduce;
    reshaped();
}

void WaveformState::reshaped() {
    emit inputChanged();
    // The bars take the new shape on the next frame.
    setSettled(false);
    updateStill();
    updateFrames();
    planFrame();
}

// With reduced motion the bars change only when the view is given new values.
void WaveformState::updateStill() {
    if (!reduceMotion_) return;
    std::vector<double> factors = levels::LevelMeter::History::hump(bars_);
    for (double& f : factors)
        f *= level_;
    setBarHeights(heights(factors, height_, barWidth_), true);
}

bool WaveformState::showsAgainstSettled(double level) const {
    return std::abs(level - motion_.settledLevel) * height_ >= visibleStep;
}

WaveformState::Step WaveformState::advance(Motion& motion, double now) const {
    const double frameTime = 1.0 / framesPerSecond;
    // Back from a steady rest: the bars stood at the settled level until a frame ago, as if the
    // frames had gone on.
    auto& history = motion.history;
    if (std::exchange(motion.resumeHeld, false) &&
        (history.samples.empty() || history.samples.back().time < now - frameTime))
        history.push(motion.follower.step(motion.settledLevel, now - frameTime), now - frameTime);
    const double smoothed = motion.follower.step(level_, now);
    Step result;
    // In silence the history empties once the smoothed level is practically gone: every bar
    // becomes a dot. The follower keeps its value.
    result.silent = level_ == 0 && smoothed < 0.001;
    if (result.silent)
        history.reset();
    else
        history.push(smoothed, now);
    result.heights = heights(history.bars(bars_, now), height_, barWidth_);
    if (!motion.lastChange || showsAgainst(result.heights)) motion.lastChange = now;
    // Steady: the follower has reached the level within a visible step, and no bar moved for as
    // long as the outermost bar looks back.
    const double lookBack = step * (std::max(0, bars_ - 1) / 2.0) + frameTime;
    result.steady = level_ != 0 && std::abs(smoothed - level_) * height_ < visibleStep / 2 &&
                    now - *motion.lastChange >= lookBack;
    return result;
}

bool WaveformState::shows(const Step& step) const {
    return (step.silent || step.steady) != settled_ || showsAgainst(step.heights);
}

void WaveformState::frameAt(double now) {
    if (reduceMotion_) {
        updateStill();
        return;
    }
    Step next = advance(motion_, now);
    const bool rest = next.silent || next.steady;
    // Bars coming to rest take their exact heights, however small the last step.
    setBarHeights(std::move(next.heights), rest && !settled_);
    if (rest && !settled_) motion_.settledLevel = next.silent ? 0.0 : level_;
    setSettled(rest);
    if (next.steady) motion_.resumeHeld = true;
}

void WaveformState::setSettled(bool settled) {
    if (settled_ == settled) return;
    // Woken: the rest so far says nothing about how long the bars will now stand still.
    if (!settled) motion_.lastChange.reset();
    settled_ = settled;
    emit settledChanged();
    updateFrames();
}

QList<qreal> WaveformState::heights(const std::vector<double>& factors, double height, double barWidth) {
    QList<qreal> result;
    result.reserve(static_cast<qsizetype>(factors.size()));
    for (const double f : factors)
        result.append(std::max(barWidth, height * f));
    return result;
}

bool WaveformState::showsAgainst(const QList<qreal>& heights) const {
    if (heights.size() != barHeights_.size()) return true;
    for (qsizetype i = 0; i < heights.size(); ++i)
        if (wholePixels_ ? std::abs(heights[i] - qRound(barHeights_[i])) >= wholePixelStep
                         : std::abs(heights[i] - barHeights_[i]) >= visibleStep)
            return true;
    return false;
}

void WaveformState::setBarHeights(QList<qreal> heights, bool exact) {
    if (barHeights_ == heights || (!exact && !showsAgainst(heights))) return;
    barHeights_ = std::move(heights);
    emit barHeightsChanged();
}

WaveformBars::WaveformBars(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void WaveformBars::setSource(WaveformState* source) {
    if (source_ == source) return;
    disconnect(heightsConnection_);
    disconnect(inputConnection_);
    source_ = source;
    if (source_) {
        heightsConnection_ = connect(source_, &WaveformState::barHeightsChanged, this, &WaveformBars::heightsMoved);
        inputConnection_ = connect(source_, &WaveformState::inputChanged, this, &WaveformBars::updateWidth);
    }
    updateWidth();
    tellPixels();
    update();
    emit sourceChanged();
}

void WaveformBars::itemChange(ItemChange change, const ItemChangeData& value) {
    QQuickPaintedItem::itemChange(change, value);
    if (change == ItemSceneChange) tellPixels();
}

void WaveformBars::tellPixels() {
    if (source_) source_->setWholePixels(drawsOnWholePixels());
}

void WaveformBars::setColor(const QColor& color) {
    if (color_ == color) return;
    color_ = color;
    paintedPixels_.clear();
    update();
    emit colorChanged();
}

void WaveformBars::setSpacing(double spacing) {
    if (spacing_ == spacing) return;
    spacing_ = spacing;
    updateWidth();
    update();
    emit spacingChanged();
}

void WaveformBars::updateWidth() {
    const int bars = source_ ? source_->bars() : 0;
    const double barWidth = source_ ? source_->barWidth() : 0;
    setImplicitWidth(bars > 0 ? bars * barWidth + (bars - 1) * spacing_ : 0);
}

QRectF WaveformBars::barRect(int i, double height, double barWidth, double spacing, double itemHeight,
                             bool pixels) {
    if (!pixels) return QRectF(i * (barWidth + spacing), (itemHeight - height) / 2, barWidth, height);
    // The height is rounded first and the bar centred on it: a bar moves only when its height
    // changes by a pixel, not also half-way between as its top edge would round. A top edge half
    // way between two pixels goes to the upper one, as the software renderer places a rectangle.
    const int wholeHeight = qRound(height);
    return QRectF(qRound(i * (barWidth + spacing)), std::ceil((itemHeight - wholeHeight) / 2 - 0.5), qRound(barWidth),
                  wholeHeight);
}

bool WaveformBars::drawsOnWholePixels() const {
    return window() && window()->rendererInterface() &&
           window()->rendererInterface()->graphicsApi() == QSGRendererInterface::Software;
}

namespace {

std::vector<QRect> wholePixels(const std::vector<QRectF>& bars) {
    std::vector<QRect> pixels;
    pixels.reserve(bars.size());
    for (const QRectF& bar : bars)
        pixels.push_back(bar.toRect());
    return pixels;
}

} // namespace

void WaveformBars::heightsMoved() {
    // A step below a pixel draws the very same pixels: no new frame for it.
    if (drawsOnWholePixels() && !paintedPixels_.empty() && wholePixels(barRects(true)) == paintedPixels_) return;
    update();
}

std::vector<QRectF> WaveformBars::barRects(bool software) const {
    std::vector<QRectF> bars;
    if (!source_) return bars;
    const QList<qreal> heights = source_->barHeights();
    const double barWidth = source_->barWidth();
    for (int i = 0; i < source_->bars(); ++i) {
        // A bar not yet given a height is a dot.
        const double h = i < heights.size() ? heights[i] : barWidth;
        bars.push_back(barRect(i, h, barWidth, spacing_, height(), software));
    }
    return bars;
}

namespace {

// As the scene graph draws a rounded rectangle: on whole pixels without smoothing in the
// software renderer, smoothed where it stands otherwise.
void drawBars(QPainter* painter, const std::vector<QRectF>& bars, double radius, const QColor& color, bool software) {
    painter->setRenderHint(QPainter::Antialiasing, !software);
    painter->setPen(Qt::NoPen);
    painter->setBrush(color);
    for (const QRectF& bar : bars)
        painter->drawRoundedRect(bar, radius, radius);
}

// The bars in the software renderer, painted by the renderer's own painter into the window: no
// image of their own to clear, paint and copy on every frame. Holds what it draws, as the item
// may change or go while the frame is drawn.
class SoftwareBarsNode : public QSGRenderNode {
public:
    explicit SoftwareBarsNode(QQuickWindow* window) : window_(window) {}

    void render(const RenderState* state) override {
        auto* painter = static_cast<QPainter*>(
            window_->rendererInterface()->getResource(window_, QSGRendererInterface::PainterResource));
        if (!painter) return;
        // The clip before the transform: the region is in window coordinates.
        if (state->clipRegion() && !state->clipRegion()->isEmpty())
            painter->setClipRegion(*state->clipRegion(), Qt::ReplaceClip);
        painter->setTransform(matrix()->toTransform());
        painter->setOpacity(inheritedOpacity());
        drawBars(painter, bars, radius, color, true);
    }
    StateFlags changedStates() const override { return {}; }
    RenderingFlags flags() const override { return BoundedRectRendering; }
    QRectF rect() const override { return bounds; }

    QRectF bounds;
    std::vector<QRectF> bars;
    double radius = 0;
    QColor color;

private:
    QQuickWindow* window_;
};

} // namespace

void WaveformBars::paint(QPainter* painter) {
    if (!source_) return;
    drawBars(painter, barRects(false), source_->barWidth() / 2, color_, false);
}

QSGNode* WaveformBars::updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) {
    // The renderer of a window never changes, so neither does the kind of node.
    if (!drawsOnWholePixels()) return QQuickPaintedItem::updatePaintNode(old, data);
    auto* node = static_cast<SoftwareBarsNode*>(old);
    if (!node) node = new SoftwareBarsNode(window());
    node->bounds = QRectF(0, 0, width(), height());
    node->bars = barRects(true);
    node->radius = source_ ? source_->barWidth() / 2 : 0;
    node->color = color_;
    paintedPixels_ = wholePixels(node->bars);
    node->markDirty(QSGNode::DirtyMaterial);
    return node;
}

} // namespace keltoui
