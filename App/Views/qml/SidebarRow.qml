import QtQuick
import KeltoUI

// One row of the sidebar: a title, an optional second line, the selection as a tint. A list item
// for screen readers, pressed by a click, Return or the space bar.
Rectangle {
    id: row
    property string title
    property string detail
    property bool selected
    signal clicked

    implicitHeight: column.implicitHeight + 10
    radius: 6
    color: row.selected ? Tokens.ribbonFill : (mouse.containsMouse ? Tokens.line : "transparent")
    border.width: row.activeFocus ? 2 : 0
    border.color: Tokens.ribbon
    activeFocusOnTab: true
    Accessible.role: Accessible.ListItem
    Accessible.name: row.detail !== "" ? row.title + ", " + row.detail : row.title
    Accessible.selectable: true
    Accessible.selected: row.selected
    Accessible.onPressAction: row.clicked()
    Keys.onReturnPressed: row.clicked()
    Keys.onEnterPressed: row.clicked()
    Keys.onSpacePressed: row.clicked()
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
