import QtQuick
import KeltoUI
import Veskara.LivePage

// A permission recording needs is missing: the first such one, with the way to the settings.
Rectangle {
    id: root
    MeetingBannersState { id: banners }
    visible: banners.permissionShown
    implicitWidth: visible ? row.implicitWidth + 32 : 0
    implicitHeight: visible ? row.implicitHeight + 16 : 0
    radius: height / 2
    color: Tokens.paper
    border.color: Tokens.line
    border.width: 0.5

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 12
        Icon { name: "xmark-circle"; color: Tokens.ribbon; size: 15; anchors.verticalCenter: parent.verticalCenter }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: banners.permissionText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
        }
        PlainButton {
            objectName: "openSettings"
            visible: banners.permissionHasButton
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Systemeinstellungen öffnen")
            color: Tokens.ribbon
            onClicked: banners.openPermissionSettings()
        }
    }
}
