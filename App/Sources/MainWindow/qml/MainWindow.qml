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
    width: 1200
    height: 740
    minimumWidth: 960
    // The content keeps its 540 below the menus.
    minimumHeight: 540 + menuBar.height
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
