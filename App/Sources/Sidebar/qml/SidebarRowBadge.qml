import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
Rectangle {
    id: badge
    required property Item row
    objectName: "badge"
    visible: row.badge >= 1
    width: Math.max(18, badgeText.implicitWidth + 12)
    height: 16
    radius: 8
    color: Tokens.ribbon
    anchors.verticalCenter: parent.verticalCenter
    Text {
        id: badgeText
        anchors.centerIn: parent
        text: badge.row.badge
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: "white"
    }
}
