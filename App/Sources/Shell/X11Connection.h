#pragma once

#include <QGuiApplication>
#include <xcb/xcb.h>

namespace app {

// The X server connection of the application's windows; none off X11 (offscreen, Wayland).
inline xcb_connection_t* x11Connection() {
    auto* gui = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = gui ? gui->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace app
