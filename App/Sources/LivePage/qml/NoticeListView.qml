import QtQuick
import KeltoUI
import Veskara.LivePage

// The recorder's notices, one capsule each; no room when there are none. A notice that names a
// settings area ("Kein API-Key für …") carries the way there.
Column {
    id: root
    property alias model: notices
    spacing: 6
    visible: notices.count > 0

    NoticeList { id: notices }

    Repeater {
        model: notices
        delegate: Rectangle {
            required property string noticeId
            required property string text
            required property string symbol
            required property string tint
            required property string tip
            required property string settingsArea
            objectName: "notice-" + noticeId
            anchors.horizontalCenter: parent.horizontalCenter
            implicitWidth: label.implicitWidth + 28
            implicitHeight: label.implicitHeight + 16
            radius: height / 2
            color: Tokens.paper
            border.color: Tokens.line
            border.width: 0.5
            Row {
                id: label
                anchors.centerIn: parent
                spacing: 6
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: symbol
                    size: 13
                    color: tint === "red" ? Tokens.systemRed : tint === "orange" ? Tokens.systemOrange : Tokens.graphite
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.parent.text
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.ink
                }
                PlainButton {
                    objectName: "openSettings"
                    visible: settingsArea !== ""
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Einstellungen öffnen")
                    weight: Font.DemiBold
                    onClicked: ShellCommands.openSettingsArea(settingsArea)
                }
            }
            HoverTip { text: tip }
        }
    }
}
