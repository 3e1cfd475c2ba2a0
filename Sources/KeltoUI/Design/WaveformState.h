#pragma once

#include "Levels/LevelHistory.h"
#include "Levels/LevelMeter.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

namespace support {
class Clock;
class TimerHandle;
}

namespace keltoui {

// The numbers behind the recording waveform: each frame steps the follower towards `level`,
// records it in the history and reads the bars back as heights. With reduced motion the bars
// are the hump scaled by the level, without smoothing or history. Heights change only by a
// visible step: a level that wobbles by less redraws nothing. While `running` it steps itself, at
// most 30 times a second and only until the bars rest. The frames fall on a grid from the first
// one, and the clock wakes only for those that change what is drawn: the ones between are
// stepped when it does, with the same result. Main thread only.
class WaveformState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY inputChanged)
    Q_PROPERTY(int bars READ bars WRITE setBars NOTIFY inputChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY inputChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY inputChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputChanged)
    // Whether someone can see the bars: frames run only then.
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY inputChanged)
    // Whether frames are being stepped now: running, motion not reduced and the bars not at rest.
    Q_PROPERTY(bool animating READ animating NOTIFY animatingChanged)
    Q_PROPERTY(QList<qreal> barHeights READ barHeights NOTIFY barHeightsChanged)
    // Set by the bars that draw it.
    Q_PROPERTY(bool wholePixels READ wholePixels NOTIFY inputChanged)
    // True once silence has made every bar a dot, or a steady level has stood still for as long
    // as the bars look back: further frames change nothing until the level moves visibly.
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
public:
    static constexpr double attack = 0.03;  // s
    static constexpr double release = 0.15; // s
    static constexpr double step = 0.06;    // s between neighbouring bars
    static constexpr int framesPerSecond = 30;
    // px: the smallest change of a bar that is drawn.
    static constexpr double visibleStep = 0.125;

    explicit WaveformState(QObject* parent = nullptr);
    ~WaveformState() override;

    // A frame already waiting comes on the new clock.
    void setClock(support::Clock& clock);

    double level() const { return level_; }
    void setLevel(double level);
    int bars() const { return bars_; }
    void setBars(int bars);
    double height() const { return height_; }
    void setHeight(double height);
    double barWidth() const { return barWidth_; }
    void setBarWidth(double barWidth);
    bool reduceMotion() const { return reduceMotion_; }
    void setReduceMotion(bool reduce);
    bool running() const { return running_; }
    void setRunning(bool running);
    bool animating() const { return animating_; }
    QList<qreal> barHeights() const { return barHeights_; }
    bool settled() const { return settled_; }

    // Whether the bars are drawn on whole pixels, as the software renderer does: then a bar is
    // redrawn only once its height is a whole pixel off the pixels drawn.
    bool wholePixels() const { return wholePixels_; }
    void setWholePixels(bool whole);

    // One frame at `now` seconds.
    void frameAt(double now);

    // Bar i is max(barWidth, height x factor i): a bar never gets thinner than a dot.
    static QList<qreal> heights(const std::vector<double>& factors, double height, double barWidth);

signals:
    void inputChanged();
    void barHeightsChanged();
    void settledChanged();
    void animatingChanged();

private:
    // What the frames move on, besides the bars shown.
    struct Motion {
        levels::LevelMeter::Follower follower{attack, release};
        levels::LevelMeter::History history{step};
        // The time of the last frame that changed the bars.
        std::optional<double> lastChange;
        // The level the bars settled at.
        double settledLevel = 0;
        // The next frame ends a steady rest.
        bool resumeHeld = false;
    };
    // One frame's outcome, before the bars take it.
    struct Step {
        QList<qreal> heights;
        bool silent = false;
        bool steady = false;
    };

    void updateStill();
    // After a change of shape (bars, height, width, reduced motion).
    void reshaped();
    // Starts or ends the frames as running, reduced motion and rest say.
    void updateFrames();
    void startFrames();
    // Moves `motion` on to `now` against the bars shown now.
    Step advance(Motion& motion, double now) const;
    // Whether taking `step` would change the bars drawn or bring them to rest.
    bool shows(const Step& step) const;
    // Steps the frames of the grid due before `untilMs` (or at it, when `including`).
    void catchUp(qint64 untilMs, bool including);
    // Wakes for the first frame of the grid that shows something, a few frames ahead at most.
    void planFrame();
    void frameDue();
    qint64 gridMs(qint64 index) const;
    qint64 nowMs() const;
    // Takes heights that differ visibly (or, when `exact`, at all).
    void setBarHeights(QList<qreal> heights, bool exact = false);
    // Whether `heights` would look different from the bars drawn now.
    bool showsAgainst(const QList<qreal>& heights) const;
    void setSettled(bool settled);
    // Whether a new level would show against the one the bars settled at.
    bool showsAgainstSettled(double level) const;

    support::Clock* clock_;
    double level_ = 0;
    int bars_ = 0;
    double height_ = 0;
    double barWidth_ = 0;
    bool reduceMotion_ = false;
    bool running_ = false;
    bool wholePixels_ = false;
    bool animating_ = false;
    // The wake-up for the next frame that shows something, while animating. Its own timer
    // rather than a QML Timer, whose every tick goes through Qt's animation clock and a
    // JavaScript call.
    std::unique_ptr<support::TimerHandle> nextFrame_;
    qint64 plannedMs_ = 0;
    // The grid: its first frame's time and the first frame not stepped yet.
    qint64 gridStartMs_ = 0;
    qint64 gridNext_ = 0;
    Motion motion_;
    QList<qreal> barHeights_;
    bool settled_ = false;
};

// The bars of a WaveformState drawn as one item: rounded bars `barWidth` wide and `spacing`
// apart, centred on the item's height. Repaints only when the heights change, and in the software
// renderer, which draws the bars on whole pixels, only when a bar's pixels change. There the bars
// are painted straight into the window, without an image of their own in between.
class WaveformBars : public QQuickPaintedItem {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(keltoui::WaveformState* source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)
public:
    explicit WaveformBars(QQuickItem* parent = nullptr);

    WaveformState* source() const { return source_; }
    void setSource(WaveformState* source);
    QColor color() const { return color_; }
    void setColor(const QColor& color);
    double spacing() const { return spacing_; }
    void setSpacing(double spacing);

    void paint(QPainter* painter) override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

    // Bar i as it is drawn at `height`: `spacing` apart, centred on `itemHeight`; on whole pixels
    // (the software renderer) when `pixels`, centred on its height rounded to a whole pixel.
    static QRectF barRect(int i, double height, double barWidth, double spacing, double itemHeight, bool pixels);

signals:
    void sourceChanged();
    void colorChanged();
    void spacingChanged();

private:
    void updateWidth();
    void heightsMoved();
    // Tells the source how the bars are drawn.
    void tellPixels();
    bool drawsOnWholePixels() const;
    // Each bar for the source's heights now, on whole pixels when `software`.
    std::vector<QRectF> barRects(bool software) const;
    // What the last frame drew in the software renderer; empty otherwise.
    std::vector<QRect> paintedPixels_;

    QPointer<WaveformState> source_;
    QMetaObject::Connection heightsConnection_;
    QMetaObject::Connection inputConnection_;
    QColor color_ = Qt::white;
    double spacing_ = 0;
};

} // namespace keltoui
