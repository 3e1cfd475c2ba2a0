import QtQuick
import QtQuick.Window
import KeltoUI
import Veskara

// The settings window: the shared frame with its sidebar, search and panes, under the app lock.
// Escape closes it unless a control inside took the key (a field cancelling its edit, the search
// emptying its query). Each time it is shown or comes to the front it shows the area that the
// caller stored under "settingsPane".
Window {
    id: window
    objectName: "settings"
    title: qsTr("Einstellungen")
    // As the main window: no larger than the screen's free area less the frame the desktop draws,
    // its least size giving way on a small screen (the panes and sheets scroll instead).
    readonly property int freeWidth: Screen.width > 0 ? Math.min(Screen.width, Screen.desktopAvailableWidth) - 8 : 880
    readonly property int freeHeight: Screen.height > 0 ? Math.min(Screen.height, Screen.desktopAvailableHeight) - 40 : 640
    width: Math.min(880, freeWidth)
    height: Math.min(640, freeHeight)
    minimumWidth: Math.min(820, freeWidth)
    minimumHeight: Math.min(560, freeHeight)
    color: Tokens.paper

    // The account's devices are fresh each time the window is shown, and only asked for when
    // signed in.
    onVisibleChanged: {
        if (!visible) return;
        frame.frameState.reload();
        if (Services.zenth && Services.zenth.hasAccount) Services.zenth.loadDevices();
    }
    onActiveChanged: if (active) frame.frameState.reload()

    FocusScope {
        id: content
        anchors.fill: parent
        focus: true
        Keys.onEscapePressed: window.close()

        AppLockCover {
            anchors.fill: parent
            lock: Services.lock
            SettingsFrame {
                id: frame
                anchors.fill: parent
            }
        }
    }
}
