#pragma once

#include <QObject>

class QSocketNotifier;

namespace app {

// SIGTERM and SIGINT as events of the Qt event loop. The handler only writes the signal's number into
// a pipe (the one thing a signal handler may safely do); the read end wakes the event loop, which
// emits `received`. One instance per process, made on the main thread after the application object;
// the signals keep their default action until it exists and get it back when it goes. A signal the
// event loop does not take within a few seconds (the GUI thread is stuck) ends the process by its
// default action.
class SignalPipe : public QObject {
    Q_OBJECT
public:
    explicit SignalPipe(QObject* parent = nullptr);
    ~SignalPipe() override;

    // Whether the handlers are installed.
    bool isActive() const { return readFd_ >= 0; }

signals:
    void received(int signalNumber);

private:
    void drain();

    int readFd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
};

} // namespace app
