import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The summary templates pane: the stored templates with their section counts, a preset menu, a
// new template from the default one, the editor sheet, and deleting after a question while more
// than one template exists.
Column {
    id: pane
    width: parent ? parent.width : implicitWidth
    spacing: 18

    readonly property alias paneState: templates
    TemplateSettingsState {
        id: templates
        objectName: "templatesState"
        library: Services.library
    }
    Component.onCompleted: templates.load()

    SettingsSection {
        headerItem: Item {
            width: pane.width - 8
            height: 26
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Templates")
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
            Row {
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                MenuTextButton {
                    id: presetButton
                    objectName: "presetMenu"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Vorschlag hinzufügen")
                    onClicked: presetMenu.popup(presetButton, 0, presetButton.height)
                    HoverTip { text: qsTr("Vorlage für Kundentermin, Mandantengespräch, Stand-up, 1:1 oder Interview hinzufügen") }
                    Menu {
                        id: presetMenu
                        Repeater {
                            model: templates.presets
                            delegate: MenuItem {
                                required property var modelData
                                required property int index
                                text: modelData.name
                                enabled: !modelData.listed
                                Accessible.name: text
                                onTriggered: templates.addPreset(index)
                            }
                        }
                    }
                }
                IconButton {
                    objectName: "newTemplate"
                    symbol: "plus"
                    size: 24
                    Accessible.name: qsTr("Neues Template")
                    HoverTip { text: qsTr("Neues Template") }
                    onClicked: templates.addTemplate()
                }
            }
        }

        Repeater {
            objectName: "templateRows"
            model: templates
            delegate: SettingsRow {
                id: row
                required property int index
                required property string name
                required property string sectionsText
                objectName: "templateRow"
                Item {
                    width: parent.width
                    height: Math.max(texts.height, buttons.height)
                    Column {
                        id: texts
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - buttons.width - 12
                        spacing: 2
                        Text {
                            width: parent.width
                            text: row.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            maximumLineCount: 1
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Text {
                            text: row.sectionsText
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            color: Tokens.graphite
                        }
                    }
                    Row {
                        id: buttons
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        IconButton {
                            objectName: "edit"
                            symbol: "pencil"
                            size: 24
                            Accessible.name: qsTr("Bearbeiten") + ": " + row.name
                            HoverTip { text: qsTr("Bearbeiten") }
                            onClicked: templates.edit(row.index)
                        }
                        IconButton {
                            objectName: "delete"
                            symbol: "trash"
                            size: 24
                            destructive: true
                            enabled: templates.count > 1
                            Accessible.name: qsTr("Löschen") + ": " + row.name
                            HoverTip { text: templates.count > 1 ? qsTr("Löschen") : qsTr("Ein Template bleibt immer") }
                            onClicked: templates.askDelete(row.index)
                        }
                    }
                }
            }
        }

        SettingsRow {
            visible: templates.error.length > 0
            Row {
                spacing: 6
                Icon { name: "exclamationmark.triangle.fill"; color: Tokens.systemRed }
                Text {
                    objectName: "error"
                    text: templates.error
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.systemRed
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }

    Loader {
        objectName: "editorLoader"
        active: templates.editor !== null
        sourceComponent: TemplateEditorSheet { editor: templates.editor }
    }

    Popup {
        id: confirm
        objectName: "confirmDelete"
        readonly property string title: templates.deletingTitle
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 360
        modal: true
        focus: true
        padding: 20
        closePolicy: Popup.CloseOnEscape
        visible: templates.deleting
        onClosed: templates.cancelDelete()
        background: Rectangle {
            color: Tokens.paper
            radius: 12
            border.width: 1
            border.color: Tokens.line
        }
        contentItem: Column {
            spacing: 12
            Text {
                objectName: "deleteTitle"
                width: confirm.availableWidth
                text: templates.deletingTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                RowButton {
                    text: qsTr("Abbrechen")
                    onClicked: templates.cancelDelete()
                }
                RowButton {
                    objectName: "confirmDeleteButton"
                    text: qsTr("Template löschen")
                    destructive: true
                    onClicked: templates.confirmDelete()
                }
            }
        }
    }
}
