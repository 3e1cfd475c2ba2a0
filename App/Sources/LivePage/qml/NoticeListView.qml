import QtQuick
import KeltoUI
import Veskara.LivePage

// The recorder's notices, one capsule each; no room when there are none. A notice wider than
// `availableWidth` wraps inside its capsule instead of running into the columns beside it. A
// notice that names a settings area ("Kein API-Key für …") carries the way there.
Column {
    id: root
    property alias model: notices
    property real availableWidth: parent ? parent.width : 600
    spacing: 6
    visible: notices.count > 0

    NoticeList { id: notices }

    Repeater {
        model: notices
        delegate: Rectangle {
            id: capsule
            required property string noticeId
            required property string text
            required property string symbol
            required property string tint
            required property string tip
            required property string settingsArea
            readonly property real buttonWidth: openSettings.visible ? openSettings.implicitWidth + 6 : 0
            objectName: "notice-" + noticeId
            anchors.horizontalCenter: parent.horizontalCenter
            // The text's width on one line, measured apart: a wrapping Text's own implicit width
            // follows the width it is given, which here follows this.
            implicitWidth: Math.min(Math.ceil(natural.advanceWidth) + icon.width + 6 + buttonWidth + 28, root.availableWidth)
            implicitHeight: Math.max(icon.height, message.height, openSettings.visible ? openSettings.implicitHeight : 0) + 16
            radius: message.lineCount > 1 ? 14 : height / 2
            color: Tokens.paper
            border.color: Tokens.line
            border.width: 0.5
            Icon {
                id: icon
                x: 14
                y: message.lineCount > 1 ? 8 + (message.font.pixelSize * 1.2 - height) / 2 : (parent.height - height) / 2
                name: capsule.symbol
                size: 13
                color: capsule.tint === "red" ? Tokens.systemRed : capsule.tint === "orange" ? Tokens.systemOrange : Tokens.graphite
            }
            TextMetrics {
                id: natural
                font: message.font
                text: capsule.text
            }
            Text {
                id: message
                objectName: "noticeText"
                x: icon.x + icon.width + 6
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - x - 14 - capsule.buttonWidth
                text: capsule.text
                textFormat: Text.PlainText
                wrapMode: Text.WordWrap
                font.pixelSize: 13
                color: Tokens.ink
            }
            PlainButton {
                id: openSettings
                objectName: "openSettings"
                framed: false
                visible: capsule.settingsArea !== ""
                x: message.x + message.width + 6
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Einstellungen öffnen")
                font.weight: Font.DemiBold
                onClicked: ShellCommands.openSettingsArea(capsule.settingsArea)
            }
            HoverTip { text: capsule.tip }
        }
    }
}
