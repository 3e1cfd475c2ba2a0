import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
// Around the row without changing its size; fades in and out.
Rectangle {
    required property Item row
    objectName: "dropHighlight"
    anchors.fill: parent
    anchors.leftMargin: -6
    anchors.rightMargin: -6
    anchors.topMargin: -4
    anchors.bottomMargin: -4
    radius: row.neutralHighlight ? 6 : 7
    readonly property color tone: row.neutralHighlight ? Tokens.graphite : Tokens.ribbon
    color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.14 : 0.22)
    border.width: 1.5
    border.color: Tokens.withAlpha(tone, row.neutralHighlight ? 0.6 : 1)
    // Made hidden; the row then lets it fade in.
    property bool faded: false
    opacity: faded && row.dropHighlight ? 1 : 0
    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
}
