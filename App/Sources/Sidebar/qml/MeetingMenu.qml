import QtQuick
import QtQuick.Controls
import KeltoUI

// The context menu of one meeting: pin, file, tags, rename, trash. Its entries are read from the
// sidebar when it opens.
Menu {
    id: menu
    required property var view
    property string meetingId
    property var entries: ({ found: false, pinned: false, areas: [], tags: [] })

    function show(id) {
        menu.meetingId = id
        menu.entries = menu.view.meetingMenu(id)
        if (menu.entries.found) menu.popup()
    }

    MenuItem {
        objectName: "pinEntry"
        text: menu.entries.pinned ? qsTr("Lösen") : qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: menu.view.setMeetingPinned(menu.meetingId, !menu.entries.pinned)
    }
    MenuSeparator {}
    FileMenu {
        areas: menu.entries.areas
        marks: true
        onChosen: (areaId, projectId) => menu.view.fileMeeting(menu.meetingId, areaId, projectId)
    }
    Menu {
        id: tagMenu
        title: qsTr("Tags")
        Instantiator {
            model: menu.entries.tags
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                icon.source: "image://tagswatch/" + modelData.colorIndex
                icon.color: "transparent"
                checkable: true
                checked: modelData.checked
                onTriggered: menu.view.setMeetingTag(menu.meetingId, modelData.id, !modelData.checked)
            }
            onObjectAdded: (index, object) => tagMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => tagMenu.removeItem(object)
        }
        MenuSeparator {}
        MenuItem {
            text: qsTr("Neuer Tag …")
            onTriggered: menu.view.newTagFor(menu.meetingId)
        }
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Umbenennen")
        icon.source: Icons.source("pencil", Tokens.ink)
        onTriggered: menu.view.renameMeeting(menu.meetingId)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "trashEntry"
        text: qsTr("In den Papierkorb")
        icon.source: Icons.source("trash", Tokens.systemRed)
        icon.color: "transparent"
        palette.windowText: Tokens.systemRed
        palette.text: Tokens.systemRed
        onTriggered: menu.view.trashMeeting(menu.meetingId)
    }
}
