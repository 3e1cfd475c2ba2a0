import QtQuick
import KeltoUI

// One stored ICS link: its host, a warning with the last fetch's problem as its tip, "Entfernen".
Item {
    id: row
    property string link
    property string host
    property string problem
    signal removeRequested

    implicitHeight: 26

    Row {
        anchors.left: parent.left
        anchors.right: remove.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            objectName: "linkHost"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, parent.width - (warning.visible ? warning.width + 6 : 0))
            elide: Text.ElideMiddle
            text: row.host
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Icon {
            id: warning
            objectName: "linkProblem"
            visible: row.problem.length > 0
            anchors.verticalCenter: parent.verticalCenter
            name: "exclamationmark.triangle"
            color: Tokens.graphite
            Accessible.role: Accessible.Graphic
            Accessible.name: row.problem
            HoverTip { text: row.problem }
        }
    }
    RowButton {
        id: remove
        objectName: "removeLink"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Entfernen")
        destructive: true
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Entfernen: ") + row.host
        onClicked: row.removeRequested()
    }
}
