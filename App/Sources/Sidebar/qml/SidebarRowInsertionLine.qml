import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
// Where a reordered item lands: a ring and a bar on the boundary with the row above.
Item {
    required property Item row
    objectName: "insertionLine"
    visible: row.insertionLine
    z: 2
    y: -3 - 3
    width: parent.width
    height: 6
    Rectangle {
        width: 6
        height: 6
        radius: 3
        color: "transparent"
        border.width: 1.5
        border.color: Tokens.ribbon
    }
    Rectangle {
        x: 6
        y: 2
        width: parent.width - 6
        height: 2
        color: Tokens.ribbon
    }
}
