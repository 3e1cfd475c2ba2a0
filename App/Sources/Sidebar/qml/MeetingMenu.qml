import QtQuick
import QtQuick.Controls
import KeltoUI

// The context menu of one meeting: pin, file, tags, rename, trash. Its entries are read from the
// sidebar when it opens.
Menu {
    id: meetingMenu
    required property var view
    property string meetingId
    property var entries: ({ found: false, pinned: false, areas: [], tags: [] })

    function show(id) {
        meetingMenu.meetingId = id
        meetingMenu.entries = meetingMenu.view.meetingMenu(id)
        if (meetingMenu.entries.found) meetingMenu.popup()
    }

    MenuItem {
        objectName: "pinEntry"
        text: meetingMenu.entries.pinned ? qsTr("Lösen") : qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: meetingMenu.view.setMeetingPinned(meetingMenu.meetingId, !meetingMenu.entries.pinned)
    }
    MenuSeparator {}
    FileMenu {
        areas: meetingMenu.entries.areas
        marks: true
        onChosen: (areaId, projectId) => meetingMenu.view.fileMeeting(meetingMenu.meetingId, areaId, projectId)
    }
    Menu {
        id: tagMenu
        title: qsTr("Tags")
        Instantiator {
            model: meetingMenu.entries.tags
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                icon.source: "image://tagswatch/" + modelData.colorIndex
                icon.color: "transparent"
                checkable: true
                checked: modelData.checked
                onTriggered: meetingMenu.view.setMeetingTag(meetingMenu.meetingId, modelData.id, !modelData.checked)
            }
            onObjectAdded: (index, object) => tagMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => tagMenu.removeItem(object)
        }
        MenuSeparator {}
        MenuItem {
            text: qsTr("Neuer Tag …")
            onTriggered: meetingMenu.view.newTagFor(meetingMenu.meetingId)
        }
    }
    MenuSeparator {}
    MenuItem {
        text: qsTr("Umbenennen")
        icon.source: Icons.source("pencil", Tokens.ink)
        onTriggered: meetingMenu.view.renameMeeting(meetingMenu.meetingId)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "trashEntry"
        text: qsTr("In den Papierkorb")
        icon.source: Icons.source("trash", Tokens.systemRed)
        icon.color: "transparent"
        palette.windowText: Tokens.systemRed
        palette.text: Tokens.systemRed
        onTriggered: meetingMenu.view.trashMeeting(meetingMenu.meetingId)
    }
}
