#pragma once

#include "Levels/LevelHistory.h"
#include "Levels/LevelMeter.h"

#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>
#include <vector>

namespace support {
class Clock;
}

namespace keltoui {

// The numbers behind the recording waveform: each frame steps the follower towards `level`,
// records it in the history and reads the bars back as heights. With reduced motion the bars
// are the hump scaled by the level, without smoothing or history. Main thread only.
class WaveformState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double level READ level WRITE setLevel NOTIFY inputChanged)
    Q_PROPERTY(int bars READ bars WRITE setBars NOTIFY inputChanged)
    Q_PROPERTY(double height READ height WRITE setHeight NOTIFY inputChanged)
    Q_PROPERTY(double barWidth READ barWidth WRITE setBarWidth NOTIFY inputChanged)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY inputChanged)
    Q_PROPERTY(QList<qreal> barHeights READ barHeights NOTIFY barHeightsChanged)
    // True once silence has made every bar a dot: further frames change nothing until the level
    // rises again.
    Q_PROPERTY(bool settled READ settled NOTIFY settledChanged)
public:
    static constexpr double attack = 0.03;  // s
    static constexpr double release = 0.15; // s
    static constexpr double step = 0.06;    // s between neighbouring bars
    static constexpr int framesPerSecond = 30;

    explicit WaveformState(QObject* parent = nullptr);

    void setClock(support::Clock& clock) { clock_ = &clock; }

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
    QList<qreal> barHeights() const { return barHeights_; }
    bool settled() const { return settled_; }

    // One frame at the clock's time (the view calls it at most 30 times a second).
    Q_INVOKABLE void frame();
    // One frame at `now` seconds.
    void frameAt(double now);

    // Bar i is max(barWidth, height x factor i): a bar never gets thinner than a dot.
    static QList<qreal> heights(const std::vector<double>& factors, double height, double barWidth);

signals:
    void inputChanged();
    void barHeightsChanged();
    void settledChanged();

private:
    void updateStill();
    void setBarHeights(QList<qreal> heights);
    void setSettled(bool settled);

    support::Clock* clock_;
    double level_ = 0;
    int bars_ = 0;
    double height_ = 0;
    double barWidth_ = 0;
    bool reduceMotion_ = false;
    levels::LevelMeter::Follower follower_{attack, release};
    levels::LevelMeter::History history_{step};
    QList<qreal> barHeights_;
    bool settled_ = false;
};

} // namespace keltoui
