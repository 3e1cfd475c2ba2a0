import QtQuick
import QtQuick.Window
import KeltoUI
import Veskara

// The settings window: the shared frame with its sidebar, search and panes, under the app lock.
Window {
    objectName: "settings"
    title: qsTr("Einstellungen")
    width: 880
    height: 640
    color: Tokens.paper

    AppLockCover {
        anchors.fill: parent
        lock: Services.lock
        SettingsFrame {
            anchors.fill: parent
        }
    }
}
