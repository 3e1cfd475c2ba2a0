import QtQuick
import KeltoUI

// One stored ICS link: its host and path, "Entfernen", and below them the last fetch's problem
// with a warning sign, so that a link that fails says why where it is listed.
Item {
    id: row
    property string link
    property string label
    property string problem
    signal removeRequested

    implicitHeight: top.height + (problemLine.visible ? problemLine.height + 2 : 0)

    Item {
        id: top
        width: parent.width
        height: 26
        Text {
            objectName: "linkHost"
            anchors.left: parent.left
            anchors.right: remove.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            elide: Text.ElideMiddle
            text: row.label
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        RowButton {
            id: remove
            objectName: "removeLink"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Entfernen")
            destructive: true
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Entfernen: ") + row.label
            onClicked: row.removeRequested()
        }
    }
    Row {
        id: problemLine
        objectName: "linkProblem"
        anchors.top: top.bottom
        anchors.topMargin: 2
        width: parent.width
        visible: row.problem.length > 0
        spacing: 6
        Icon {
            id: warning
            name: "exclamationmark.triangle"
            color: Tokens.graphite
            Accessible.ignored: true
        }
        Text {
            objectName: "linkProblemText"
            width: problemLine.width - warning.width - problemLine.spacing
            text: row.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
