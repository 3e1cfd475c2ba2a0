#pragma once

class QWindow;

namespace app {

// Whether a window shows in the desktop's task bar. On X11 it is the EWMH state
// _NET_WM_STATE_SKIP_TASKBAR: set on the window itself before it is mapped (the window manager reads
// it when the window appears, and Qt keeps states it does not manage), and asked of the window
// manager for a window already on screen. Other platforms (Wayland, offscreen) have no such state;
// the call does nothing there.
struct TaskbarPresence {
    TaskbarPresence() = delete;

    // `mapped`: the window is on screen already (not while its show event is delivered).
    static void setSkipTaskbar(QWindow* window, bool skip, bool mapped);
    // Whether the window's own _NET_WM_STATE holds the skip state (false without X11).
    static bool skipsTaskbar(QWindow* window);
};

} // namespace app
