#pragma once

#include <QByteArray>
#include <QList>

namespace app {

// How this process's software-drawn windows reach the X server. While a recording runs, the
// waveform repaints the same few pixels many times a second. Through shared memory every such
// repaint first waits for the server to be done with the last one; sent with the request it does
// not. And a frame is drawn in the turn of the event loop that asked for it instead of in a
// wake-up of its own 5 ms later. Settings the user made are kept.
class WindowDrawing {
public:
    // Before the application object, which reads the first.
    WindowDrawing();
    // After it: the second is read at the first update request of any window, so one is made
    // here. Then both leave the environment again, so that programs started from here get the
    // user's own.
    void settle();

private:
    QList<QByteArray> set_;
};

} // namespace app
