import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.DictionaryViews

// The sheet "Begriff korrigieren" for the library's dictionary draft: the words of the line as
// chips, the wrong spelling, the correction, the scope, and "Sichern" (Return), which stores the
// pair in the background (a spinner meanwhile; the window keeps going) and closes the sheet when
// it is stored; a failure stays in red with the input as it was. A save once started cannot be
// cancelled: "Abbrechen" and Escape wait until its result is in. Closing reports `finished` so
// that the presentation can clear the draft.
Popup {
    id: sheet
    readonly property string title: qsTr("Begriff korrigieren")
    required property QtObject library
    property QtObject mirror: null
    readonly property QuickDictionarySheet correction: QuickDictionarySheet {
        library: sheet.library
        mirror: sheet.mirror
    }

    signal finished(string draftId)

    objectName: "quickDictionarySheet"
    modal: true
    focus: true
    closePolicy: correction.saving ? Popup.NoAutoClose : Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 420
    padding: 20

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle {
        color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
    }

    function place() {
        TextInputGuard.allowFocus()
        if (correction.focusField === "wrong") wrongField.forceActiveFocus()
        else if (correction.focusField === "right") rightField.forceActiveFocus()
        else content.forceActiveFocus()
    }
    function save() {
        if (!correction.canSave || correction.saving) return
        correction.save()
    }

    onAboutToShow: correction.open()
    onOpened: place()
    onClosed: sheet.finished(correction.draftId)
    Connections {
        target: sheet.correction
        function onFocusFieldChanged() { if (sheet.opened) sheet.place() }
        function onSaved() { sheet.close() }
    }

    contentItem: ColumnLayout {
        id: content
        spacing: 14
        focus: true
        Keys.onReturnPressed: sheet.save()
        Keys.onEnterPressed: sheet.save()

        Text {
            text: qsTr("Begriff korrigieren")
            textFormat: Text.PlainText
            font: Fonts.typewriter(18)
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "wordHint"
            visible: sheet.correction.words.length > 0
            text: qsTr("Klick auf das falsch erkannte Wort:")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
        }
        FlowLayout {
            objectName: "wordChips"
            visible: sheet.correction.words.length > 0
            Layout.fillWidth: true
            spacing: 4
            Repeater {
                model: sheet.correction.words
                delegate: AbstractButton {
                    id: chip
                    required property string modelData
                    objectName: "wordChip"
                    text: modelData
                    readonly property bool chosen: sheet.correction.chosenWords.indexOf(modelData) >= 0
                    // Tab reaches it and Space chooses it; a click leaves the keyboard where it was.
                    focusPolicy: Qt.TabFocus
                    leftPadding: 6; rightPadding: 6; topPadding: 2; bottomPadding: 2
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    Accessible.checkable: true
                    Accessible.checked: chosen
                    contentItem: Text {
                        text: chip.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: Tokens.ink
                    }
                    background: Rectangle {
                        radius: 4
                        color: chip.chosen ? Tokens.withAlpha(Tokens.ribbon, 0.18) : Tokens.withAlpha(Tokens.ink, 0.05)
                        border.width: chip.visualFocus ? 2 : 0
                        border.color: ControlLook.focus
                    }
                    onClicked: sheet.correction.chooseWord(text)
                }
            }
        }
        GridLayout {
            columns: 2
            columnSpacing: 10
            rowSpacing: 8
            Layout.fillWidth: true
            Text {
                text: qsTr("Falsch erkannt")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            }
            TextField {
                id: wrongField
                objectName: "wrongField"
                Layout.fillWidth: true
                placeholderText: qsTr("Falsche Schreibweise")
                placeholderTextColor: Tokens.graphite
                Accessible.name: qsTr("Falsch erkannt")
                text: sheet.correction.wrong
                onTextEdited: sheet.correction.wrong = text
                onActiveFocusChanged: if (activeFocus) sheet.correction.focusField = "wrong"
                onAccepted: sheet.save()
            }
            Text {
                text: qsTr("Richtig")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            }
            TextField {
                id: rightField
                objectName: "rightField"
                Layout.fillWidth: true
                placeholderText: qsTr("Korrektur")
                placeholderTextColor: Tokens.graphite
                Accessible.name: qsTr("Richtig")
                text: sheet.correction.right
                onTextEdited: sheet.correction.right = text
                onActiveFocusChanged: if (activeFocus) sheet.correction.focusField = "right"
                onAccepted: sheet.save()
            }
            Text {
                text: qsTr("Gilt für")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
                Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
            }
            DictionaryScopeField {
                objectName: "scopeField"
                Layout.fillWidth: true
                library: sheet.library
                scopeId: sheet.correction.scopeId
                onPicked: id => sheet.correction.scopeId = id
            }
        }
        Text {
            Layout.fillWidth: true
            text: qsTr("Wird in den Transkripten ersetzt, für die der Eintrag gilt, und an Transkription und Zusammenfassung weitergegeben. Ohne falsche Schreibweise kommt nur der Begriff ins Wörterbuch.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.graphite
        }
        Text {
            objectName: "saveError"
            Layout.fillWidth: true
            visible: sheet.correction.error !== ""
            text: sheet.correction.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.systemRed
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "savingIndicator"
                visible: sheet.correction.saving
                running: visible
                Layout.preferredWidth: 16
                Layout.preferredHeight: 16
                Accessible.role: Accessible.Animation
                Accessible.name: qsTr("Wird gesichert")
                Accessible.ignored: !visible
            }
            OutlineButton {
                objectName: "cancelButton"
                enabled: !sheet.correction.saving
                opacity: enabled ? 1 : 0.4
                text: qsTr("Abbrechen")
                onClicked: sheet.close()
            }
            InkButton {
                objectName: "saveButton"
                enabled: sheet.correction.canSave && !sheet.correction.saving
                opacity: enabled ? 1 : 0.4
                text: qsTr("Sichern")
                onClicked: sheet.save()
            }
        }
    }
}
