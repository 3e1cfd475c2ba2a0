import QtQuick
import QtQuick.Controls
import KeltoUI

// Deleting an area, project or tag: the title names it, the message says what stays.
Dialog {
    id: dialog
    objectName: "deleteDialog"
    required property var view
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    width: 400
    visible: dialog.view.deleting
    title: dialog.view.deleteTitle
    onClosed: dialog.view.cancelDelete()

    contentItem: Text {
        objectName: "deleteMessage"
        text: dialog.view.deleteMessage
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: Tokens.ink
    }
    footer: DialogButtonBox {
        Button {
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "confirmDelete"
            text: qsTr("Löschen")
            palette.buttonText: Tokens.systemRed
            DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
            onClicked: dialog.view.confirmDelete()
        }
    }
}
