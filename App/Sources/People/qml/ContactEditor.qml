import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The contact form as a sheet: name, other spellings, company, role, e-mail. "Sichern" (Return)
// asks the caller to save; the caller closes the sheet when that worked, and a failure stays in
// red under the form with everything typed.
Popup {
    id: sheet
    required property ContactEditorState editor
    property string title
    signal saveRequested()
    signal cancelRequested()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    width: 400
    padding: 20
    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle { color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25) }
    onClosed: sheet.cancelRequested()
    // The field is focused by the sheet, not by a click on it: the text input guard is told.
    onOpened: {
        TextInputGuard.allowFocus()
        nameField.forceActiveFocus()
    }

    function submit() {
        if (sheet.editor.canSave) sheet.saveRequested()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Keys.onReturnPressed: sheet.submit()
        Keys.onEnterPressed: sheet.submit()

        Text {
            text: sheet.title
            textFormat: Text.PlainText
            font: Fonts.typewriter(18)
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        GridLayout {
            Layout.fillWidth: true
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Label { text: qsTr("Name"); color: Tokens.ink }
            TextField {
                id: nameField
                objectName: "editorName"
                Layout.fillWidth: true
                text: sheet.editor.name
                onTextEdited: sheet.editor.name = text
                onAccepted: sheet.submit()
                Accessible.name: qsTr("Name")
            }
            Label { text: qsTr("Andere Schreibweisen"); color: Tokens.ink }
            TextField {
                objectName: "editorAliases"
                Layout.fillWidth: true
                text: sheet.editor.aliases
                placeholderText: qsTr("Tom, T. Berger")
                onTextEdited: sheet.editor.aliases = text
                onAccepted: sheet.submit()
                Accessible.name: qsTr("Andere Schreibweisen")
            }
            Label { text: qsTr("Unternehmen"); color: Tokens.ink }
            TextField {
                objectName: "editorCompany"
                Layout.fillWidth: true
                text: sheet.editor.company
                onTextEdited: sheet.editor.company = text
                onAccepted: sheet.submit()
                Accessible.name: qsTr("Unternehmen")
            }
            Label { text: qsTr("Rolle"); color: Tokens.ink }
            TextField {
                objectName: "editorRole"
                Layout.fillWidth: true
                text: sheet.editor.role
                onTextEdited: sheet.editor.role = text
                onAccepted: sheet.submit()
                Accessible.name: qsTr("Rolle")
            }
            Label { text: qsTr("E-Mail"); color: Tokens.ink }
            TextField {
                objectName: "editorEmail"
                Layout.fillWidth: true
                text: sheet.editor.email
                onTextEdited: sheet.editor.email = text
                onAccepted: sheet.submit()
                Accessible.name: qsTr("E-Mail")
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Andere Schreibweisen helfen beim Erkennen in Notizen, Zusammenfassung und bei Sprechervorschlägen.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.graphite
        }
        Text {
            objectName: "editorError"
            Layout.fillWidth: true
            visible: sheet.editor.error !== ""
            text: sheet.editor.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.systemRed
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
            Accessible.ignored: !visible
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            Button {
                objectName: "editorCancel"
                text: qsTr("Abbrechen")
                Accessible.name: text
                onClicked: sheet.close()
            }
            Button {
                objectName: "editorSave"
                text: qsTr("Sichern")
                highlighted: true
                enabled: sheet.editor.canSave
                Accessible.name: text
                onClicked: sheet.submit()
            }
        }
    }
}
