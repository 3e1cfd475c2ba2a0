import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The sidebar's search: magnifier, quiet field "Suchen" that follows every keystroke (Escape
// empties it), and a clear button while the text holds anything, blanks included.
Rectangle {
    id: search
    property string text
    signal edited(string text)
    // The field took the keyboard: a search is likely to follow.
    signal focused

    implicitHeight: 30
    radius: 8
    color: Tokens.withAlpha(Tokens.ink, 0.06)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "magnifyingglass"
            size: 13
            color: Tokens.graphite
        }
        QuietTextField {
            id: field
            objectName: "searchField"
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 13 - parent.spacing - (clear.visible ? clear.width + parent.spacing : 0)
            placeholder: qsTr("Suchen")
            text: search.text
            onEdited: (value) => search.edited(value)
            Connections {
                target: field.input
                function onActiveFocusChanged() { if (field.input.activeFocus) search.focused() }
            }
        }
        T.AbstractButton {
            id: clear
            objectName: "clearSearch"
            visible: search.text.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            focusPolicy: Qt.NoFocus
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Suche leeren")
            Accessible.ignored: !visible
            onClicked: search.edited("")
            HoverTip { text: qsTr("Suche leeren") }
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: 13
                color: Tokens.graphite
            }
        }
    }
}
