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
    property alias meetingId: org.meetingId
    property alias followsRecorder: org.followsRecorder
    property alias part: org.part
    readonly property alias organizerState: org

    implicitWidth: stack.implicitWidth
    implicitHeight: stack.implicitHeight

    MeetingOrganizerState { id: org }

    Column {
        id: stack
        width: parent.width
        spacing: 8

        ToolButton {
            id: projectButton
            objectName: "projectMenuButton"
            visible: org.part !== "tags"
            padding: 2
            // The folder lines up with the title and meta line below it.
            leftPadding: 0
            rightPadding: 4
            hoverEnabled: true
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: org.projectLabel
            Accessible.description: qsTr("Meeting einem Projekt zuordnen")
            HoverTip { text: qsTr("Meeting einem Projekt zuordnen") }
            contentItem: Row {
                spacing: 5
                Icon { name: "folder"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "projectLabel"
                    text: org.projectLabel
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.graphite
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Rectangle {
                radius: 4
                color: projectButton.hovered ? Tokens.withAlpha(Tokens.ink, 0.06) : "transparent"
                border.width: projectButton.visualFocus ? 2 : 0
                border.color: ControlLook.focus
            }
            onClicked: {
                projectMenu.active = true
                projectMenu.item.popup(projectButton, 0, projectButton.height)
            }

            // Made at the first click, with a row per area and project: most pages never open it.
            Loader {
                id: projectMenu
                active: false
                sourceComponent: Menu {
                    id: menu
                    objectName: "projectMenu"
                    MenuItem {
                        objectName: "noProjectItem"
                        text: qsTr("Kein Projekt")
                        onTriggered: org.assign("")
                    }
                    // One section per area: its name, "Nur im Bereich", then its projects.
                    Instantiator {
                        model: org.menuRows
                        delegate: MenuItem {
                            required property string kind
                            required property string title
                            required property string itemId
                            objectName: kind === "project" ? "projectItem-" + title : kind === "onlyArea" ? "onlyAreaItem" : "areaHeading-" + title
                            text: title
                            enabled: kind !== "heading"
                            font.weight: kind === "heading" ? Font.DemiBold : Font.Normal
                            leftPadding: kind === "heading" ? 12 : 24
                            Accessible.role: kind === "heading" ? Accessible.Heading : Accessible.MenuItem
                            Accessible.name: title
                            onTriggered: kind === "onlyArea" ? org.fileInArea(itemId) : org.assign(itemId)
                        }
                        onObjectAdded: (index, object) => menu.insertItem(index + 1, object)
                        onObjectRemoved: (index, object) => menu.removeItem(object)
                    }
                    MenuSeparator {}
                    MenuItem {
                        objectName: "newProjectItem"
                        text: qsTr("Neues Projekt …")
                        onTriggered: org.newProject = true
                    }
                }
            }
        }

        FlowLayout {
            id: tagRow
            objectName: "tagRow"
            visible: org.part !== "project"
            width: stack.width
            spacing: 6

            Repeater {
                model: org.tags
                delegate: TagCapsule {
                    id: chip
                    required property var model
                    readonly property string itemId: model.itemId
                    objectName: "tagChip-" + model.name
                    name: model.name
                    colorIndex: model.colorIndex
                    removable: true
                    onRemoveClicked: org.removeTag(itemId)
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: colorMenu.popup()
                    }
                    ColorMenu {
                        id: colorMenu
                        objectName: "tagColorMenu"
                        allowsNone: false
                        onPick: index => org.setTagColor(chip.itemId, index)
                    }
                }
            }
            TextField {
                id: tagField
                objectName: "tagField"
                visible: org.addingTag
                width: 110
                placeholderText: qsTr("Tag")
                placeholderTextColor: Tokens.graphite
                Accessible.name: qsTr("Tag")
                font.pixelSize: 12
                color: Tokens.ink
                text: org.tagDraft
                onTextEdited: org.tagDraft = text
                onAccepted: org.addTag()
                onActiveFocusChanged: org.tagFieldFocused = activeFocus
                Keys.onEscapePressed: org.cancelTagField()
            }
            Text {
                objectName: "suggestionLabel"
                visible: org.addingTag && org.suggestions.count > 0
                text: qsTr("Vorschlag:")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
                height: tagField.height
                verticalAlignment: Text.AlignVCenter
            }
            Repeater {
                model: org.addingTag ? org.suggestions : null
                delegate: TagSuggestion {
                    objectName: "suggestion-" + name
                    onClicked: org.takeSuggestion(name)
                }
            }
            IconButton {
                objectName: "addTagButton"
                visible: !org.addingTag
                symbol: "plus"
                text: qsTr("Tag hinzufügen")
                size: 24
                onClicked: org.openTagField()
            }
            Text {
                objectName: "tagsPlaceholder"
                visible: !org.addingTag && org.tags.count === 0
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
        target: org
        function onFocusTagFieldRequested() { tagField.forceActiveFocus() }
    }

    // Hangs below the organiser without taking room in its layout.
    Text {
        objectName: "organizerError"
        visible: org.error.length > 0
        y: organizer.height + 2
        text: org.error
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Tokens.systemRed
    }

    // Made when first asked for and kept from then on; by address, so that its types load only then.
    FirstUseLoader {
        id: newProjectSheet
        file: Qt.resolvedUrl("NewProjectSheet.qml")
        properties: ({ areas: org.areaNames, shown: org.newProject })
        wanted: org.newProject
    }
    Binding {
        target: newProjectSheet.item
        when: newProjectSheet.item !== null
        property: "areas"
        value: org.areaNames
    }
    Binding {
        target: newProjectSheet.item
        when: newProjectSheet.item !== null
        property: "shown"
        value: org.newProject
    }
    Connections {
        target: newProjectSheet.item
        function onClosed() { org.newProject = false }
        function onCreate(area, project) { org.saveNewProject(area, project) }
    }
}
