import QtQuick
import KeltoUI

// The title of a group that opens and closes, with its chevron; the whole row is the button.
Item {
    id: row
    property string title
    property bool expanded
    signal toggled

    implicitHeight: 22
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: row.toggled()

    Row {
        spacing: 6
        anchors.verticalCenter: parent.verticalCenter
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: row.expanded ? "chevron.down" : "chevron.right"
            color: Tokens.graphite
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: row.title
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: row.toggled()
    }
}
