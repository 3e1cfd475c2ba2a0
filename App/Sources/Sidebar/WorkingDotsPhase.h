#pragma once

#include "KeltoUI/Design/Timing.h"

#include <QObject>
#include <QQmlEngine>

namespace app {

// The phase of the working dots, 0 to 3: whole 0.4 s steps of the interface clock's time, so
// every set of dots on screen is in step. Ticks only while `running`.
class WorkingDotsPhase : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int phase READ phase NOTIFY phaseChanged)

public:
    static constexpr qint64 stepMs = 400;

    explicit WorkingDotsPhase(QObject* parent = nullptr);
    bool running() const { return running_; }
    void setRunning(bool running);
    int phase() const { return phase_; }
    static int phaseAt(qint64 msSinceEpoch);

signals:
    void runningChanged();
    void phaseChanged();

private:
    void tick();

    keltoui::UiTimer timer_;
    bool running_ = false;
    int phase_ = 0;
};

} // namespace app
