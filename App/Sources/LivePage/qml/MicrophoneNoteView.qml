import QtQuick
import KeltoUI

// The recorder's microphone notice in the capsule's row; takes no room without one.
Item {
    id: root
    property var capsule
    readonly property string kind: capsule ? capsule.noteKind : ""

    visible: kind.length > 0
    implicitWidth: visible ? row.implicitWidth : 0
    implicitHeight: 22
    Accessible.role: root.kind === "previousAvailable" ? Accessible.Button : Accessible.StaticText
    Accessible.name: label.text
    Accessible.description: root.capsule ? root.capsule.noteHelp : ""
    Accessible.onPressAction: if (root.kind === "previousAvailable") root.capsule.switchBack()

    Row {
        id: row
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: root.kind === "noSound" ? "mic" : "arrow-up-right"
            size: 12
            color: label.color
        }
        Text {
            id: label
            text: root.capsule ? root.capsule.noteTitle : ""
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: root.kind === "switched" ? Tokens.systemOrange : root.kind === "noSound" ? Tokens.systemRed : "white"
        }
    }
    HoverTip { text: root.capsule ? root.capsule.noteHelp : "" }
    TapHandler {
        enabled: root.kind === "previousAvailable"
        onTapped: root.capsule.switchBack()
    }
}
