import QtQuick
import KeltoUI

// Launch at login: the switch, the approval row while the desktop still has to allow the start,
// and the text of a change that failed.
Column {
    id: toggle
    spacing: 8

    LaunchAtLoginState {
        id: login
    }

    KeltoSwitch {
        objectName: "loginSwitch"
        width: toggle.width
        text: qsTr("Bei der Anmeldung starten")
        checked: login.on
        // The switch always shows what the service reports after the change.
        onToggled: {
            const wanted = checked;
            checked = Qt.binding(() => login.on);
            login.set(wanted);
        }
    }
    Item {
        objectName: "approvalRow"
        visible: login.needsApproval
        width: toggle.width
        height: visible ? Math.max(approvalText.implicitHeight, approvalButton.implicitHeight) : 0
        Text {
            id: approvalText
            anchors.left: parent.left
            anchors.right: approvalButton.left
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Die Arbeitsumgebung muss den Start noch erlauben.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
        OutlineButton {
            id: approvalButton
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Autostart-Einstellungen öffnen")
            onClicked: login.openLoginItems()
        }
    }
    Text {
        objectName: "loginError"
        visible: login.error.length > 0
        width: toggle.width
        text: login.error
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.systemRed
    }
}
