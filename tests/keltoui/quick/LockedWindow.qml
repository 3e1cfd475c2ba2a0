import QtQuick
import QtQuick.Window
import KeltoUI

// The main window as the application will show it, its content covered by the app lock. The content
// is a colour no lock screen uses, so a screenshot tells whether any of it shows.
Window {
    id: window
    objectName: "main"
    width: 1200
    height: 740
    color: Tokens.paper
    title: "veskara_"
    property AppLock lock

    AppLockCover {
        anchors.fill: parent
        lock: window.lock
        Rectangle {
            anchors.fill: parent
            color: "#ff00ff"
            Text {
                anchors.centerIn: parent
                text: "Meeting mit Acme: vertrauliche Notizen"
                font.pixelSize: 40
                color: "#00ff00"
            }
        }
    }
}
