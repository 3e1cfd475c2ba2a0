import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.MeetingNotes

// "Neues Projekt": an area, typed or picked from the existing ones, and a project. "Anlegen" hands
// both texts as typed to `create`; the organiser creates what is missing and files the meeting.
Dialog {
    id: sheet
    objectName: "newProjectSheet"
    property alias areas: fields.areas
    property bool shown
    signal create(string area, string project)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    // Holds the keyboard, also when the closing menu that opened it would take it back.
    focus: true
    visible: shown
    width: 380
    padding: 20
    closePolicy: Popup.CloseOnEscape
    // Named by its title, drawn by the heading below.
    title: qsTr("Neues Projekt")
    header: null
    onAboutToShow: fields.reset()
    // Once open, as a field focused before is not yet in the scene: the text input guard is told.
    // Once more a turn later: the menu that opened the sheet hands the keyboard to the sheet
    // itself as it closes, after this.
    function focusField() {
        TextInputGuard.allowFocus()
        areaField.forceActiveFocus()
    }
    onOpened: {
        focusField()
        Qt.callLater(() => { if (sheet.opened && !areaField.activeFocus) sheet.focusField() })
    }
    background: PopupSurface {}

    NewProjectSheetState { id: fields }

    function submit() {
        if (!fields.canCreate) return
        sheet.create(fields.area, fields.project)
        sheet.close()
    }

    contentItem: ColumnLayout {
        spacing: 14
        Text {
            text: qsTr("Neues Projekt")
            Accessible.role: Accessible.Heading
            Accessible.name: text
            textFormat: Text.PlainText
            font: Fonts.typewriter(18)
            color: Tokens.ink
        }
        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Layout.fillWidth: true
            Text { text: qsTr("Bereich"); textFormat: Text.PlainText; color: Tokens.ink; font.pixelSize: 13 }
            TextField {
                id: areaField
                objectName: "areaField"
                Layout.fillWidth: true
                text: fields.area
                placeholderText: qsTr("z. B. Kunden")
                Accessible.name: qsTr("Bereich")
                onTextEdited: fields.area = text
                onAccepted: sheet.submit()
            }
            Text {
                visible: fields.areas.length > 0
                text: qsTr("Vorhandene"); textFormat: Text.PlainText; color: Tokens.ink; font.pixelSize: 13
            }
            ComboBox {
                objectName: "areaPicker"
                visible: fields.areas.length > 0
                Layout.fillWidth: true
                model: fields.areas
                currentIndex: fields.pickedIndex
                displayText: currentIndex < 0 ? "" : currentText
                Accessible.name: qsTr("Vorhandene")
                onActivated: index => fields.pick(index)
            }
            Text { text: qsTr("Projekt"); textFormat: Text.PlainText; color: Tokens.ink; font.pixelSize: 13 }
            TextField {
                objectName: "projectField"
                Layout.fillWidth: true
                text: fields.project
                placeholderText: qsTr("Kundengespräche")
                Accessible.name: qsTr("Projekt")
                onTextEdited: fields.project = text
                onAccepted: sheet.submit()
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Item { Layout.fillWidth: true }
            Button {
                objectName: "cancelButton"
                text: qsTr("Abbrechen")
                Accessible.name: text
                onClicked: sheet.close()
            }
            Button {
                objectName: "createButton"
                text: qsTr("Anlegen")
                Accessible.name: text
                highlighted: true
                enabled: fields.canCreate
                opacity: enabled ? 1 : 0.45
                onClicked: sheet.submit()
            }
        }
    }
}
