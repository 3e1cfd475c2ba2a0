#pragma once

#include <QBasicTimer>
#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace attachments {

// The step of the reading mark: 0 to steps - 1, one further every stepMs while running. The mark
// turns by whole steps, so the window draws a frame a step and stays idle between them, instead
// of a frame at every refresh for as long as a reading lasts (seconds to half a minute, each frame
// taken from the reading it waits for). Main thread.
class ReadingTicker : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int steps READ steps CONSTANT)
public:
    static constexpr int stepMs = 250;
    static constexpr int stepCount = 8;

    explicit ReadingTicker(QObject* parent = nullptr) : QObject(parent) {}
    bool running() const { return timer_.isActive(); }
    void setRunning(bool running);
    int step() const { return step_; }
    int steps() const { return stepCount; }

signals:
    void runningChanged();
    void stepChanged();

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    QBasicTimer timer_;
    int step_ = 0;
};

} // namespace attachments
