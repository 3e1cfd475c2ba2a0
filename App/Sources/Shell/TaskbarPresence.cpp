#include "App/Sources/Shell/TaskbarPresence.h"
#include "App/Sources/Shell/X11Connection.h"

#include <QGuiApplication>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <xcb/xcb.h>

namespace app {

namespace {

xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

std::vector<xcb_atom_t> states(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    const xcb_get_property_cookie_t cookie =
        xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(connection, cookie, nullptr);
    std::vector<xcb_atom_t> result;
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* begin = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        result.assign(begin, begin + xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t)));
    }
    std::free(reply);
    return result;
}

} // namespace

void TaskbarPresence::setSkipTaskbar(QWindow* window, bool skip, bool mapped) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window) return;
    const xcb_window_t id = xcb_window_t(window->winId());
    const xcb_atom_t wmState = atom(connection, "_NET_WM_STATE");
    const xcb_atom_t skipState = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    if (wmState == XCB_ATOM_NONE || skipState == XCB_ATOM_NONE) return;
    if (mapped) {
        // EWMH: a mapped window's state is changed by the window manager on the client's request.
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = wmState;
        message.data.data32[0] = skip ? 1 : 0; // _NET_WM_STATE_ADD or _REMOVE
        message.data.data32[1] = skipState;
        message.data.data32[3] = 1; // from a normal application
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else {
        std::vector<xcb_atom_t> current = states(connection, id, wmState);
        const auto it = std::find(current.begin(), current.end(), skipState);
        if (skip == (it != current.end())) return;
        if (skip)
            current.push_back(skipState);
        else
            current.erase(it);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, wmState, XCB_ATOM_ATOM, 32,
                            uint32_t(current.size()), current.data());
    }
    xcb_flush(connection);
}

bool TaskbarPresence::skipsTaskbar(QWindow* window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection || !window) return false;
    const std::vector<xcb_atom_t> current =
        states(connection, xcb_window_t(window->winId()), atom(connection, "_NET_WM_STATE"));
    const xcb_atom_t skipState = atom(connection, "_NET_WM_STATE_SKIP_TASKBAR");
    return std::find(current.begin(), current.end(), skipState) != current.end();
}

} // namespace app
