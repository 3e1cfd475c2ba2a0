#pragma once

#include "KeltoUI/Design/Timing.h"

#include <QObject>
#include <QQmlEngine>

namespace app {

// The phase of the working dots, 0 to 3: whole 0.4 s steps of the interface clock's time, so
// every set of dots on screen is in step. Each step fades the changed dots over 0.2 s in four
// steps of 50 ms (eased in and out), so a fade draws four frames, not one per screen refresh.
// Ticks only while `running`.
class WorkingDotsPhase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)
    // The three dots' opacities.
    Q_PROPERTY(QList<qreal> opacities READ opacities NOTIFY opacitiesChanged)

public:
    static constexpr qint64 stepMs = 400;
    static constexpr qint64 fadeMs = 200;
    static constexpr qint64 fadeStepMs = 50;
    static constexpr qreal lit = 1;
    static constexpr qreal dim = 0.15;

    explicit WorkingDotsPhase(QObject* parent = nullptr);
    bool running() const { return running_; }
    void setRunning(bool running);
    int phase() const { return phase_; }
    QList<qreal> opacities() const { return opacities_; }
    static int phaseAt(qint64 msSinceEpoch);
    static QList<qreal> opacitiesAt(qint64 msSinceEpoch);

signals:
    void runningChanged();
    void phaseChanged();
    void opacitiesChanged();

private:
    void tick();

    keltoui::UiTimer timer_;
    bool running_ = false;
    int phase_ = 0;
    QList<qreal> opacities_{dim, dim, dim};
};

} // namespace app
