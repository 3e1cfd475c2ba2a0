import QtQuick
import KeltoUI

// What menus, lists, dialogs and pop-ups lie on: paper, a hairline border and a soft shadow below,
// so the surface stands off the page in both appearances.
Rectangle {
    property real cornerRadius: 8
    radius: cornerRadius
    color: ControlLook.surface
    border.width: 1
    border.color: ControlLook.surfaceBorder

    Rectangle {
        z: -1
        x: 0
        y: 2
        width: parent.width
        height: parent.height
        radius: parent.radius
        color: ControlLook.shadow
        opacity: 0.6
    }
}
