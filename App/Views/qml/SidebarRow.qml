import QtQuick
import KeltoUI

// One row of the sidebar: a title, an optional second line, the selection as a tint.
Rectangle {
    id: row
    property string title
    property string detail
    property bool selected
    signal clicked

    implicitHeight: column.implicitHeight + 10
    radius: 6
    color: row.selected ? Tokens.ribbonFill : (mouse.containsMouse ? Tokens.line : "transparent")
    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        Text {
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.selected ? "white" : Tokens.ink
            font.pixelSize: 13
        }
        Text {
            width: parent.width
            visible: row.detail !== ""
            text: row.detail
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: row.selected ? "white" : Tokens.graphite
            font.pixelSize: 11
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        onClicked: row.clicked()
    }
}
