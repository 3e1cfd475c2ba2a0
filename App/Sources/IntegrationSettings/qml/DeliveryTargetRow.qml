import QtQuick
import KeltoUI

// One stored target: its switch with the name and the one-line summary, and "Bearbeiten".
Item {
    id: row
    property string targetId
    property string name
    property string summary
    property bool on
    property real indent: 0
    signal toggled(bool on)
    signal edit

    implicitHeight: Math.max(label.implicitHeight, 24)

    Column {
        id: label
        x: row.indent
        anchors.right: controls.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            width: parent.width
            text: row.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.ignored: true
        }
        Text {
            objectName: "targetSummary"
            width: parent.width
            visible: text.length > 0
            text: row.summary
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    Row {
        id: controls
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        KeltoSwitch {
            objectName: "targetSwitch"
            anchors.verticalCenter: parent.verticalCenter
            width: 38
            text: row.name
            checked: row.on
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => row.on);
                row.toggled(wanted);
            }
        }
        IconButton {
            objectName: "editTarget"
            anchors.verticalCenter: parent.verticalCenter
            symbol: "pencil"
            text: qsTr("Bearbeiten")
            onClicked: row.edit()
        }
    }
}
