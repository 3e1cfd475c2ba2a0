#include "WindowStates.h"

#include "App/Sources/Shell/X11Connection.h"

#include <QWindow>
#include <cstdlib>
#include <cstring>
#include <xcb/xcb.h>

namespace livepage {

namespace {

xcb_atom_t windowStateAtom(xcb_connection_t* connection, const char* name) {
    const auto cookie = xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return result;
}

} // namespace

void markAboveOnAllDesktops(QWindow& window) {
    xcb_connection_t* connection = app::x11Connection();
    if (!connection) return;
    const xcb_window_t id = xcb_window_t(window.winId());
    const xcb_atom_t wmState = windowStateAtom(connection, "_NET_WM_STATE");
    const xcb_atom_t above = windowStateAtom(connection, "_NET_WM_STATE_ABOVE");
    const xcb_atom_t sticky = windowStateAtom(connection, "_NET_WM_STATE_STICKY");
    const xcb_atom_t desktop = windowStateAtom(connection, "_NET_WM_DESKTOP");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    if (!window.isVisible()) {
        const xcb_atom_t states[] = {above, sticky};
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, wmState, XCB_ATOM_ATOM, 32, 2, states);
        const uint32_t all = 0xFFFFFFFF;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktop, XCB_ATOM_CARDINAL, 32, 1, &all);
    } else {
        xcb_client_message_event_t message = {};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = id;
        message.type = wmState;
        message.data.data32[0] = 1; // _NET_WM_STATE_ADD
        message.data.data32[1] = above;
        message.data.data32[2] = sticky;
        message.data.data32[3] = 1; // from a normal application
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
        xcb_client_message_event_t onAll = message;
        onAll.type = desktop;
        onAll.data.data32[0] = 0xFFFFFFFF;
        onAll.data.data32[1] = 1;
        onAll.data.data32[2] = 0;
        onAll.data.data32[3] = 0;
        xcb_send_event(connection, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&onAll));
    }
    xcb_flush(connection);
}

} // namespace livepage
