import QtQuick
import QtQuick.Controls
import KeltoUI

// The name dialog: a new area, project or tag, or a new name for one or for a meeting. "Sichern"
// stores; a name the library refuses for a reason worth telling keeps the dialog open with it.
Dialog {
    id: dialog
    objectName: "nameDialog"
    required property var view
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Holds the keyboard, also when a closing menu opened it (it would take it back otherwise).
    focus: true
    width: 360
    visible: dialog.view.naming
    title: dialog.view.namingTitle
    onClosed: dialog.view.cancelNaming()
    // The field is focused by the dialog, not by a click on it: the text input guard is told.
    // Once more a turn later: a menu that opened the dialog hands the keyboard to the dialog
    // itself as it closes, after this.
    function focusField() {
        TextInputGuard.allowFocus()
        nameField.forceActiveFocus()
        nameField.selectAll()
    }
    onOpened: {
        focusField()
        Qt.callLater(() => { if (dialog.opened && !nameField.activeFocus) dialog.focusField() })
    }

    contentItem: Column {
        spacing: 8
        TextField {
            id: nameField
            objectName: "nameField"
            width: parent.width
            placeholderText: qsTr("Name")
            text: dialog.view.nameDraft
            Accessible.name: qsTr("Name")
            onTextEdited: dialog.view.nameDraft = text
            onAccepted: dialog.view.save()
        }
        Text {
            objectName: "nameError"
            visible: dialog.view.nameError !== ""
            width: parent.width
            text: dialog.view.nameError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Tokens.systemRed
            font.pixelSize: 12
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Accessible.ignored: !visible
        }
    }
    footer: DialogButtonBox {
        Button {
            text: qsTr("Abbrechen")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: "saveName"
            text: qsTr("Sichern")
            DialogButtonBox.buttonRole: DialogButtonBox.ApplyRole
            onClicked: dialog.view.save()
        }
    }
}
