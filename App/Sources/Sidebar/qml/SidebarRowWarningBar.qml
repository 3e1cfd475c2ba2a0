import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
Rectangle {
    id: bar
    required property Item row
    objectName: "warningBar"
    visible: row.warning !== ""
    width: 2
    height: 14
    radius: 1
    color: Tokens.ribbon
    anchors.verticalCenter: parent.verticalCenter
    HoverTip { text: bar.row.warning }
}
