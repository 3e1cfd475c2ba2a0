#pragma once

class QWindow;

namespace livepage {

// EWMH on X11: keeps `window` above the others and on every desktop. Before it is mapped the
// window manager reads the properties; once mapped, the change goes to it as a request. Nothing on
// other platforms.
void markAboveOnAllDesktops(QWindow& window);

} // namespace livepage
