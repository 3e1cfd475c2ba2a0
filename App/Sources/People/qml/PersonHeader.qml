import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The top of a person's page: name, details, "Bearbeiten" and (not for the own contact)
// "Löschen" with its confirmation.
RowLayout {
    id: header
    required property PersonPageState state
    spacing: 10

    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 6
        Text {
            objectName: "personTitle"
            Layout.fillWidth: true
            text: header.state.name
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Fonts.typewriter(26)
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "personDetails"
            Layout.fillWidth: true
            text: header.state.details
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Fonts.typewriter(12)
            color: Tokens.graphite
        }
    }
    Button {
        objectName: "editContact"
        Layout.alignment: Qt.AlignTop
        text: qsTr("Bearbeiten")
        Accessible.name: text
        onClicked: header.state.startEditing()
    }
    Button {
        objectName: "deleteContact"
        Layout.alignment: Qt.AlignTop
        visible: !header.state.isSelf
        text: qsTr("Löschen")
        palette.buttonText: Tokens.systemRed
        Accessible.name: text
        Accessible.ignored: !visible
        onClicked: header.state.startDeleting()
    }

    Connections {
        target: header.state
        function onEditingChanged() { header.state.editing ? editorSheet.open() : editorSheet.close() }
        function onDeletingChanged() { header.state.deleting ? confirm.open() : confirm.close() }
    }

    ContactEditor {
        id: editorSheet
        objectName: "contactEditorSheet"
        editor: header.state.editor
        title: qsTr("Kontakt bearbeiten")
        onSaveRequested: header.state.saveEditing()
        onCancelRequested: header.state.cancelEditing()
    }

    Dialog {
        id: confirm
        objectName: "deleteContactDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        title: header.state.deleteTitle
        onClosed: header.state.cancelDeleting()
        contentItem: Text {
            text: qsTr("Meetings, Transkripte und Aufgaben bleiben. Wo die Person Sprecher war, steht wieder „Sprecher A“ usw., ihre Aufgaben sind dann offen.")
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
                objectName: "confirmDeleteContact"
                text: qsTr("Kontakt löschen")
                palette.buttonText: Tokens.systemRed
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: header.state.confirmDelete()
            }
        }
    }
}
