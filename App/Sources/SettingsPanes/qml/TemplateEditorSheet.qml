import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SettingsPanes

// The editor of one template's working copy: name, purpose, and the sections with their titles
// and descriptions, moved up, removed and added. "Sichern" needs a name that is not blank and one
// section; a failed save keeps the sheet open with the edit and says why.
Popup {
    id: sheet
    objectName: "templateEditor"
    readonly property string title: (sheet.editor && sheet.editor.name) ? sheet.editor.name : qsTr("Neues Template")
    property var editor

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 620
    // No taller than its window: the form scrolls instead of running past the edges.
    height: Math.min(640, parent.height - 16)
    modal: true
    focus: true
    padding: 0
    closePolicy: Popup.CloseOnEscape
    visible: true
    onClosed: if (sheet.editor) sheet.editor.cancel()

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle { color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25) }

    contentItem: Item {
        // "Sichern" is the default action: Return outside the multi-line editors saves.
        focus: true
        Keys.onReturnPressed: event => {
            if (sheet.editor && sheet.editor.canSave) sheet.editor.save();
            event.accepted = true;
        }
        Flickable {
            id: flick
            x: 20
            y: 20
            width: parent.width - 40
            height: parent.height - 20 - bar.height
            contentHeight: form.height
            clip: true
            Column {
                id: form
                width: flick.width
                spacing: 18
                SettingsSection {
                    SettingsRow {
                        label: qsTr("Name")
                        QuietTextField {
                            objectName: "name"
                            width: 320
                            placeholder: qsTr("Name")
                            text: sheet.editor ? sheet.editor.name : ""
                            onEdited: text => sheet.editor.name = text
                        }
                    }
                    SettingsRow {
                        Column {
                            width: parent.width
                            spacing: 4
                            Text {
                                text: qsTr("Zweck und Grundregeln")
                                textFormat: Text.PlainText
                                font.pixelSize: 11
                                color: Tokens.graphite
                            }
                            TextArea {
                                id: purposeField
                                // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                                Keys.onTabPressed: event => purposeField.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                                Keys.onBacktabPressed: purposeField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                                objectName: "purpose"
                                width: parent.width
                                height: Math.max(90, implicitHeight)
                                wrapMode: TextEdit.Wrap
                                textFormat: TextEdit.PlainText
                                font.pixelSize: 12
                                color: Tokens.ink
                                text: sheet.editor ? sheet.editor.purpose : ""
                                onTextChanged: if (sheet.editor && text !== sheet.editor.purpose) sheet.editor.purpose = text
                                Accessible.role: Accessible.EditableText
                                Accessible.name: qsTr("Zweck und Grundregeln")
                            }
                        }
                    }
                }
                SettingsSection {
                    header: qsTr("Abschnitte")
                    Repeater {
                        objectName: "sections"
                        model: sheet.editor
                        delegate: SettingsRow {
                            id: entry
                            required property int index
                            required property string title
                            required property string sectionDescription
                            required property bool first
                            // The section as its buttons' names say it; untitled by its place.
                            readonly property string spoken: title.trim().length > 0 ? title.trim()
                                                                                     : qsTr("Abschnitt %1").arg(index + 1)
                            Column {
                                width: parent.width
                                spacing: 4
                                Item {
                                    width: parent.width
                                    height: 26
                                    QuietTextField {
                                        objectName: "sectionTitle"
                                        width: parent.width - moves.width - 8
                                        anchors.verticalCenter: parent.verticalCenter
                                        placeholder: qsTr("Titel")
                                        text: entry.title
                                        input.font.weight: Font.DemiBold
                                        onEdited: text => sheet.editor.setTitle(entry.index, text)
                                    }
                                    Row {
                                        id: moves
                                        anchors.right: parent.right
                                        anchors.verticalCenter: parent.verticalCenter
                                        spacing: 4
                                        IconButton {
                                            objectName: "moveUp"
                                            symbol: "arrow.up"
                                            size: 24
                                            enabled: !entry.first
                                            Accessible.name: qsTr("Nach oben: %1").arg(entry.spoken)
                                            HoverTip { text: qsTr("Nach oben") }
                                            onClicked: sheet.editor.moveUp(entry.index)
                                        }
                                        IconButton {
                                            objectName: "removeSection"
                                            symbol: "trash"
                                            size: 24
                                            destructive: true
                                            Accessible.name: qsTr("Abschnitt entfernen: %1").arg(entry.spoken)
                                            HoverTip { text: qsTr("Abschnitt entfernen") }
                                            onClicked: sheet.editor.removeSection(entry.index)
                                        }
                                    }
                                }
                                TextArea {
                                    id: descriptionField
                                    // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                                    Keys.onTabPressed: event => descriptionField.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                                    Keys.onBacktabPressed: descriptionField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                                    width: parent.width
                                    height: Math.max(60, implicitHeight)
                                    wrapMode: TextEdit.Wrap
                                    textFormat: TextEdit.PlainText
                                    font.pixelSize: 12
                                    color: Tokens.ink
                                    text: entry.sectionDescription
                                    onTextChanged: if (text !== entry.sectionDescription) sheet.editor.setDescription(entry.index, text)
                                    Accessible.role: Accessible.EditableText
                                    Accessible.name: qsTr("Beschreibung") + " " + entry.title
                                }
                            }
                        }
                    }
                    SettingsRow {
                        RowButton {
                            objectName: "addSection"
                            text: qsTr("Abschnitt hinzufügen")
                            onClicked: sheet.editor.addSection()
                        }
                    }
                }
                Text {
                    objectName: "saveError"
                    visible: sheet.editor !== null && sheet.editor !== undefined && sheet.editor.error.length > 0
                    width: parent.width
                    text: sheet.editor ? qsTr("Nicht gesichert: %1").arg(sheet.editor.error) : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.systemRed
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Item {
            id: bar
            anchors.bottom: parent.bottom
            width: parent.width
            height: 32 + 32
            Text {
                x: 16
                width: parent.width - 32 - buttons.width - 12
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Schreib Titel und Anweisungen auf Deutsch, sonst antwortet das Modell oft englisch.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 11
                color: Tokens.graphite
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                RowButton {
                    objectName: "cancel"
                    text: qsTr("Abbrechen")
                    onClicked: sheet.editor.cancel()
                }
                RowButton {
                    objectName: "save"
                    text: qsTr("Sichern")
                    enabled: sheet.editor ? sheet.editor.canSave : false
                    onClicked: sheet.editor.save()
                }
            }
        }
    }
}
