import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews
import Veskara.MeetingNotes

// Files one meeting under an area or project ("project") and gives it tags ("tags"), or both. The
// stored page passes `meetingId`; the live page sets `followsRecorder`, so the organiser edits the
// recorder's draft until the recording's meeting row exists. A failed action hangs a red line
// below the organiser until the next one succeeds.
Item {
    id: organizer
    property alias meetingId: state.meetingId
    property alias followsRecorder: state.followsRecorder
    property alias part: state.part
    readonly property alias organizerState: state

    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight

    MeetingOrganizerState { id: state }

    Column {
        id: stack
        width: parent.width
        spacing: 8

        ToolButton {
            id: projectButton
            objectName: "projectMenuButton"
            visible: state.part !== "tags"
            padding: 2
            hoverEnabled: true
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: state.projectLabel
            Accessible.description: qsTr("Meeting einem Projekt zuordnen")
            HoverTip { text: qsTr("Meeting einem Projekt zuordnen") }
            contentItem: Row {
                spacing: 5
                Icon { name: "folder"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "projectLabel"
                    text: state.projectLabel
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                radius: 4
                color: projectButton.hovered ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent"
            }
            onClicked: projectMenu.popup(projectButton, 0, projectButton.height)

            Menu {
                id: projectMenu
                objectName: "projectMenu"
                MenuItem {
                    objectName: "noProjectItem"
                    text: qsTr("Kein Projekt")
                    onTriggered: state.assign("")
                }
                Instantiator {
                    model: state.areas
                    delegate: Menu {
                        id: areaMenu
                        required property string itemId
                        required property string name
                        required property var projects
                        objectName: "areaMenu-" + name
                        title: name
                        MenuItem {
                            objectName: "onlyAreaItem"
                            text: qsTr("Nur im Bereich")
                            onTriggered: state.fileInArea(areaMenu.itemId)
                        }
                        Instantiator {
                            model: areaMenu.projects
                            delegate: MenuItem {
                                required property var modelData
                                objectName: "projectItem-" + modelData.name
                                text: modelData.name
                                onTriggered: state.assign(modelData.itemId)
                            }
                            onObjectAdded: (index, object) => areaMenu.insertItem(index + 1, object)
                            onObjectRemoved: (index, object) => areaMenu.removeItem(object)
                        }
                    }
                    onObjectAdded: (index, object) => projectMenu.insertMenu(index + 1, object)
                    onObjectRemoved: (index, object) => projectMenu.removeMenu(object)
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "newProjectItem"
                    text: qsTr("Neues Projekt …")
                    onTriggered: state.newProject = true
                }
            }
        }

        FlowLayout {
            id: tagRow
            objectName: "tagRow"
            visible: state.part !== "project"
            width: stack.width
            spacing: 6

            Repeater {
                model: state.tags
                delegate: TagCapsule {
                    id: chip
                    required property string itemId
                    required property string name
                    required property int colorIndex
                    objectName: "tagChip-" + name
                    removable: true
                    onRemoveClicked: state.removeTag(itemId)
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: colorMenu.popup()
                    }
                    ColorMenu {
                        id: colorMenu
                        allowsNone: false
                        onPick: index => state.setTagColor(chip.itemId, index)
                    }
                }
            }
            TextField {
                id: tagField
                objectName: "tagField"
                visible: state.addingTag
                width: 110
                placeholderText: qsTr("Tag")
                placeholderTextColor: Tokens.graphite
                Accessible.name: qsTr("Tag")
                font.pixelSize: 12
                color: Tokens.ink
                text: state.tagDraft
                onTextEdited: state.tagDraft = text
                onAccepted: state.addTag()
                onActiveFocusChanged: state.tagFieldFocused = activeFocus
                Keys.onEscapePressed: state.cancelTagField()
            }
            Text {
                objectName: "suggestionLabel"
                visible: state.addingTag && state.suggestions.count > 0
                text: qsTr("Vorschlag:")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
                height: tagField.height
                verticalAlignment: Text.AlignVCenter
            }
            Repeater {
                model: state.addingTag ? state.suggestions : null
                delegate: TagSuggestion {
                    required property string name
                    required property string help
                    objectName: "suggestion-" + name
                    onClicked: state.takeSuggestion(name)
                }
            }
            IconButton {
                objectName: "addTagButton"
                visible: !state.addingTag
                symbol: "plus"
                text: qsTr("Tag hinzufügen")
                size: 24
                onClicked: state.openTagField()
            }
            Text {
                objectName: "tagsPlaceholder"
                visible: !state.addingTag && state.tags.count === 0
                text: qsTr("Tags")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
                height: 24
                verticalAlignment: Text.AlignVCenter
            }
        }
    }

    Connections {
        target: state
        function onFocusTagFieldRequested() { tagField.forceActiveFocus() }
    }

    // Hangs below the organiser without taking room in its layout.
    Text {
        objectName: "organizerError"
        visible: state.error.length > 0
        y: organizer.height + 2
        text: state.error
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Tokens.systemRed
    }

    NewProjectSheet {
        id: sheet
        areas: state.areaNames
        shown: state.newProject
        onClosed: state.newProject = false
        onCreate: (area, project) => state.saveNewProject(area, project)
    }
}
