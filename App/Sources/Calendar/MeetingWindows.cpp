#include "App/Sources/Calendar/MeetingWindows.h"

#include "MeetingDetection/MeetingApp.h"

#include <QHash>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace app::MeetingWindows {

namespace {

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&free)> reply(xcb_intern_atom_reply(connection, cookie, nullptr),
                                                                   &free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The whole value of a window property (at most 64 KiB of it).
QByteArray propertyBytes(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property, xcb_atom_t type) {
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, property, type, 0, 16384);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&free)> reply(xcb_get_property_reply(connection, cookie, nullptr),
                                                                    &free);
    if (!reply || reply->type == XCB_ATOM_NONE)
        return {};
    const int length = xcb_get_property_value_length(reply.get());
    return QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
}

} // namespace

bool available() {
    if (qEnvironmentVariable("XDG_SESSION_TYPE") == u"wayland")
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

namespace {

QString cleaned(QString title) {
    for (QChar& ch : title) {
        if (ch.category() == QChar::Other_Control)
            ch = u' ';
    }
    if (title.size() > maxTitleLength)
        title.truncate(maxTitleLength);
    return title;
}

} // namespace

QString cleanedTitle(const QByteArray& utf8) {
    return cleaned(QString::fromUtf8(utf8.left(maxTitleLength * 4)));
}

QString cleanedLatin1Title(const QByteArray& latin1) {
    return cleaned(QString::fromLatin1(latin1.left(maxTitleLength)));
}

QList<calendarsources::MeetingWindow> titles() {
    QList<calendarsources::MeetingWindow> windows;
    if (!available())
        return windows;
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    if (!connection || xcb_connection_has_error(connection)) {
        if (connection)
            xcb_disconnect(connection);
        return windows;
    }
    std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> owned(connection, &xcb_disconnect);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return windows;
    const xcb_window_t root = screens.data->root;
    const xcb_atom_t clientList = internAtom(connection, "_NET_CLIENT_LIST");
    const xcb_atom_t pidAtom = internAtom(connection, "_NET_WM_PID");
    const xcb_atom_t nameAtom = internAtom(connection, "_NET_WM_NAME");
    const xcb_atom_t utf8Atom = internAtom(connection, "UTF8_STRING");
    if (clientList == XCB_ATOM_NONE)
        return windows;

    const QByteArray list = propertyBytes(connection, root, clientList, XCB_ATOM_WINDOW);
    const auto* ids = reinterpret_cast<const xcb_window_t*>(list.constData());
    const qsizetype count = list.size() / qsizetype(sizeof(xcb_window_t));
    QHash<qint64, std::optional<QString>> bundleByPid;
    QHash<QString, int> perApplication;
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray pidBytes = propertyBytes(connection, ids[i], pidAtom, XCB_ATOM_CARDINAL);
        if (pidBytes.size() < 4)
            continue;
        const qint64 pid = *reinterpret_cast<const uint32_t*>(pidBytes.constData());
        if (!bundleByPid.contains(pid))
            bundleByPid.insert(pid, meetingdetection::bundleIDOfPid(pid));
        const std::optional<QString> bundleID = bundleByPid.value(pid);
        if (!bundleID || !meetingdetection::MeetingApp::meetingApp(*bundleID, meetingdetection::MeetingApp::known()))
            continue;
        if (perApplication[*bundleID] >= maxWindowsPerApplication)
            continue;
        // _NET_WM_NAME and a WM_NAME of type UTF8_STRING are UTF-8; a WM_NAME of type STRING is Latin-1.
        QString title = cleanedTitle(propertyBytes(connection, ids[i], nameAtom, utf8Atom));
        if (title.isEmpty())
            title = cleanedTitle(propertyBytes(connection, ids[i], XCB_ATOM_WM_NAME, utf8Atom));
        if (title.isEmpty())
            title = cleanedLatin1Title(propertyBytes(connection, ids[i], XCB_ATOM_WM_NAME, XCB_ATOM_STRING));
        ++perApplication[*bundleID];
        if (!title.isEmpty())
            windows.append({title, *bundleID});
    }
    return windows;
}

} // namespace app::MeetingWindows
