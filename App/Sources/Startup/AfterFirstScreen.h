#pragma once

#include <QObject>
#include <functional>

// Work the main window's first screen need not wait for: reads of every meeting, on the worker
// that also reads the window's own lists. While held, what is handed in waits until the window's
// first frame with the meeting list is on screen; otherwise (the tests, a window already shown)
// it starts at once. Used on the GUI thread only.
namespace app::AfterFirstScreen {

// main(): from before the long-lived objects are made until the first screen.
void hold();
// The first screen is on screen: what waits starts, in the order it came.
void shown();
// Starts `start` now, or once the first screen is shown; never when `context` is gone by then.
void run(QObject* context, std::function<void()> start);

} // namespace app::AfterFirstScreen
