import QtQuick
import KeltoUI

// One stored target: its switch labelled with the name, the one-line summary under it, and
// "Bearbeiten".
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
        anchors.left: parent.left
        anchors.leftMargin: row.indent
        anchors.right: editButton.left
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        KeltoSwitch {
            objectName: "targetSwitch"
            width: parent.width
            text: row.name
            checked: row.on
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => row.on);
                row.toggled(wanted);
            }
        }
        Text {
            objectName: "targetSummary"
            width: parent.width - 50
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
    IconButton {
        id: editButton
        objectName: "editTarget"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        symbol: "pencil"
        text: qsTr("Bearbeiten")
        Accessible.name: qsTr("Bearbeiten: %1").arg(row.name)
        onClicked: row.edit()
    }
}
