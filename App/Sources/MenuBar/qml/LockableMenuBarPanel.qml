import QtQuick
import KeltoUI
import Veskara

// The status item's panel as the tray opens it: under the app lock's small cover, which never asks
// for the password by itself, while no recording runs. A running recording is never hidden behind
// the lock: the panel then shows uncovered, so that the recording can always be stopped from here.
Item {
    id: root
    property var panelState: Services.menuPanel

    width: panel.width
    height: panel.height

    AppLockCover {
        objectName: "panelCover"
        anchors.fill: parent
        lock: root.panelState.coverable ? root.panelState.lock : null
        prompts: false
        compact: true
        MenuPanel {
            id: panel
            panelState: root.panelState
        }
    }
}
