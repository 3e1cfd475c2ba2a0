import QtQuick
import KeltoUI
import Veskara.LivePage

// A permission recording needs is missing: the first such one, with the way to the settings. Its
// text wraps rather than run past `availableWidth`.
Rectangle {
    id: root
    objectName: "permissionBanner"
    property real availableWidth: parent ? parent.width : 600
    // Whether the banner shows, its texts and its answers; the live page holds it and makes the
    // banner when it first shows.
    required property MeetingBannersState banners
    visible: banners.permissionShown
    implicitWidth: visible ? row.implicitWidth + 32 : 0
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    radius: message.lineCount > 1 ? 14 : height / 2
    color: Tokens.paper
    border.color: Tokens.line
    border.width: 0.5

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Icon { id: icon; name: "xmark-circle"; color: Tokens.ribbon; size: 15; anchors.verticalCenter: parent.verticalCenter }
        Text {
            id: message
            objectName: "permissionText"
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, root.availableWidth - 32 - icon.width - row.spacing
                            - (openSettings.visible ? openSettings.width + row.spacing : 0))
            wrapMode: Text.WordWrap
            text: banners.permissionText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
        }
        PlainButton {
            id: openSettings
            objectName: "openSettings"
            framed: false
            visible: banners.permissionHasButton
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Systemeinstellungen öffnen")
            textColor: Tokens.ribbon
            onClicked: banners.openPermissionSettings()
        }
    }
}
