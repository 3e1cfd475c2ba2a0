import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// The settings section of the area "library": every tag with its meeting count, to recolour,
// rename or delete (after a confirmation), and a row to add one. A failed add, rename or delete
// shows its reason in red at the end of the section.
SettingsSection {
    id: pane
    readonly property alias tagsView: tags
    footer: qsTr("Tags vergibst du im Meeting-Kopf oder per Rechtsklick in der Seitenleiste. Ein Klick auf einen Tag in der Seitenleiste filtert die Meetings.")

    TagSettingsView { id: tags }

    Repeater {
        objectName: "tagRows"
        model: tags.tags
        delegate: SettingsRow {
            id: tagRow
            required property string tagId
            required property string name
            required property int colorIndex
            required property string countText

            Row {
                width: tagRow.width - 2 * tagRow.padding
                spacing: 10
                ToolButton {
                    objectName: "colorButton"
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: 24
                    implicitHeight: 24
                    contentItem: TagSwatch { colorIndex: tagRow.colorIndex }
                    // Which tag and its colour: the swatch alone says nothing to a screen reader.
                    Accessible.name: qsTr("Farbe von „%1“: %2").arg(tagRow.name).arg(TagPalette.names[tagRow.colorIndex] || "")
                    onClicked: colors.popup()
                    HoverTip { text: qsTr("Farbe wählen") }
                    Menu {
                        id: colors
                        Instantiator {
                            model: 8
                            delegate: MenuItem {
                                required property int index
                                text: TagPalette.names[index]
                                icon.source: "image://tagswatch/" + index
                                icon.color: "transparent"
                                onTriggered: tags.setColor(tagRow.tagId, index)
                            }
                            onObjectAdded: (index, object) => colors.insertItem(index, object)
                            onObjectRemoved: (index, object) => colors.removeItem(object)
                        }
                    }
                }
                TextField {
                    id: nameField
                    objectName: "nameField"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - 24 - 90 - 24 - 3 * 10
                    text: tagRow.name
                    Accessible.name: qsTr("Name")
                    onAccepted: tags.rename(tagRow.tagId, text)
                    // The stored name comes back whenever it changes.
                    Connections {
                        target: tagRow
                        function onNameChanged() { nameField.text = tagRow.name; }
                    }
                }
                Text {
                    objectName: "countText"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 90
                    horizontalAlignment: Text.AlignRight
                    text: tagRow.countText
                    font.pixelSize: 14
                    color: Tokens.graphite
                }
                IconButton {
                    objectName: "deleteTag"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 24
                    destructive: true
                    symbol: "trash"
                    text: qsTr("Tag „%1“ löschen").arg(tagRow.name)
                    onClicked: tags.askDelete(tagRow.tagId)
                }
            }
        }
    }

    SettingsRow {
        label: qsTr("Neuer Tag")
        Row {
            spacing: 10
            TextField {
                id: newField
                objectName: "newTagField"
                width: 200
                placeholderText: qsTr("Name")
                placeholderTextColor: Tokens.graphite
                Accessible.name: qsTr("Neuer Tag")
                text: tags.newName
                onTextChanged: tags.newName = text
                onAccepted: tags.add()
            }
            Button {
                objectName: "addTag"
                text: qsTr("Hinzufügen")
                enabled: tags.canAdd
                onClicked: tags.add()
            }
        }
    }

    SettingsRow {
        visible: tags.error.length > 0
        height: visible ? implicitHeight : 0
        ErrorLabel {
            objectName: "tagError"
            x: 12
            width: parent ? parent.width - 24 : 0
            text: tags.error
        }
    }

    Dialog {
        id: confirm
        objectName: "confirmDelete"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: tags.deleting.length > 0
        title: tags.deleteTitle
        onRejected: tags.cancelDelete()
        onClosed: tags.cancelDelete()
        contentItem: Text {

            text: qsTr("Die Meetings bleiben, sie verlieren nur diesen Tag.")
            color: Tokens.ink
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDeleteButton"
                text: qsTr("Löschen")
                palette.buttonText: Tokens.systemRed
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: { tags.confirmDelete(); confirm.close(); }
            }
        }
    }
}
