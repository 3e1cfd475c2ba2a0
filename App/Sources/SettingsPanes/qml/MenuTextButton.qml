import QtQuick
import KeltoUI

// A borderless button that opens a menu: its title and a small chevron in graphite, sized to its
// content.
Item {
    id: button
    property string text
    property real pixelSize: 12
    signal clicked

    implicitWidth: row.width + 4
    implicitHeight: Math.max(20, row.height)
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    Accessible.onPressAction: button.clicked()

    Rectangle {
        anchors.fill: parent
        radius: 4
        color: mouse.containsMouse ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent"
    }
    Row {
        id: row
        x: 2
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font.pixelSize: button.pixelSize
            color: button.enabled ? Tokens.graphite : Tokens.withAlpha(Tokens.graphite, 0.5)
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron.down"
            size: 10
            color: Tokens.graphite
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
