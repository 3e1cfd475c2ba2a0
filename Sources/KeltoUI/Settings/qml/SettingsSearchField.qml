import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The settings search: magnifier, quiet field with the placeholder "Suchen", a clear button while
// there is text; Ctrl+F focuses the field. Shows `query` and reports changes with `edited`; Return
// runs `submitted`.
Rectangle {
    id: search
    property string query
    property int focusRequest
    readonly property alias field: field
    signal edited(string query)
    signal submitted

    implicitWidth: 170
    implicitHeight: 28
    radius: 7
    color: Tokens.withAlpha(Tokens.ink, 0.06)

    Row {
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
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
            height: 20
            placeholder: qsTr("Suchen")
            text: search.query
            focusRequest: search.focusRequest
            onEdited: text => search.edited(text)
            onSubmitted: search.submitted()
        }
        T.AbstractButton {
            id: clear
            objectName: "clearSearch"
            visible: search.query.length > 0
            anchors.verticalCenter: parent.verticalCenter
            width: 16
            height: 16
            focusPolicy: Qt.NoFocus
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Suche löschen")
            onClicked: search.edited("")
            HoverTip { text: qsTr("Suche löschen") }
            contentItem: Icon {
                name: "xmark.circle.fill"
                size: 13
                color: Tokens.graphite
            }
        }
    }

    Shortcut {
        sequence: StandardKey.Find
        context: Qt.WindowShortcut
        onActivated: search.focusRequest += 1
    }
}
