import QtQuick
import QtQuick.Controls
import KeltoUI

// The account button's question before signing this computer out.
Dialog {
    id: dialog
    // The account button that asked.
    required property Item account
    objectName: "signOutConfirmation"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 340
    title: qsTr("Auf diesem Computer abmelden?")
    contentItem: Text {
        objectName: "signOutMessage"
        text: qsTr("Deine Daten bleiben auf diesem Computer.")
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Tokens.ink
    }
    footer: DialogButtonBox {
        Button {
            objectName: "cancelSignOut"
            text: qsTr("Abbrechen")
            Accessible.name: text
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmSignOut"
            text: qsTr("Abmelden")
            Accessible.name: text
            palette.buttonText: Tokens.systemRed
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: {
                dialog.close()
                if (dialog.account.zenth) dialog.account.zenth.signOutOfAccount()
            }
        }
    }
}
