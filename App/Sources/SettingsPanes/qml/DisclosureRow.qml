import QtQuick
import KeltoUI

// The title of a group that opens and closes, with its chevron; the whole row is the button, in
// the Tab order, Space or Return toggles it. It reads as expandable and expanded or collapsed
// (`disclosureOpen`, which KeltoUI's accessible interface for such rows reads); no description
// repeats that, or a screen reader says it twice.
Item {
    id: row
    property string title
    property bool expanded
    readonly property bool disclosureOpen: expanded
    signal toggled

    implicitHeight: 22
    activeFocusOnTab: true
    Keys.onSpacePressed: row.toggled()
    Keys.onReturnPressed: row.toggled()
    Keys.onEnterPressed: row.toggled()
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.focusable: true
    Accessible.onPressAction: row.toggled()

    Rectangle {
        x: -4
        width: content.width + 8
        height: parent.height
        radius: 4
        color: "transparent"
        visible: row.activeFocus
        border.width: 2
        border.color: ControlLook.focus
    }

    Row {
        id: content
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
