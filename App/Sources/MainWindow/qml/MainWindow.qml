import QtQuick
import QtQuick.Window
import KeltoUI
import Veskara

// The main window: the menus over the library, the first-run steps or the failure page, all under
// the app lock.
Window {
    id: window
    objectName: "main"
    title: "veskara"
    // The screen's free area less what the desktop draws around the window (borders, a title bar):
    // the window opens no larger, and its least size gives way on a small screen.
    readonly property int freeWidth: Screen.width > 0 ? Math.min(Screen.width, Screen.desktopAvailableWidth) - 8 : 1200
    readonly property int freeHeight: Screen.height > 0 ? Math.min(Screen.height, Screen.desktopAvailableHeight) - 40 : 740
    width: Math.min(1200, freeWidth)
    height: Math.min(740, freeHeight)
    minimumWidth: Math.min(960, freeWidth)
    // The content keeps its 540 below the menus where the screen has the room.
    minimumHeight: Math.min(540 + menuBar.height, freeHeight)
    color: Tokens.paper

    AppLockCover {
        anchors.fill: parent
        lock: Services.lock
        // The menus with the application's commands and their shortcuts, above the content.
        MainMenuBar {
            id: menuBar
            objectName: "menuBar"
            width: parent.width
        }
        MainView {
            y: menuBar.height
            width: parent.width
            height: parent.height - menuBar.height
        }
    }
}
