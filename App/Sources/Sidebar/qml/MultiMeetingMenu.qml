import QtQuick
import QtQuick.Controls
import KeltoUI

// The context menu of the selected meetings: file, tag, pin, merge two, trash them all.
Menu {
    id: selectionMenu
    required property var view
    property var entries: ({ count: 0, heading: "", trashTitle: "", canMerge: false, areas: [], tags: [] })

    function show() {
        selectionMenu.entries = selectionMenu.view.multiMenu()
        selectionMenu.popup()
    }

    MenuItem {
        objectName: "multiHeading"
        text: selectionMenu.entries.heading
        enabled: false
    }
    FileMenu {
        areas: selectionMenu.entries.areas
        onChosen: (areaId, projectId) => selectionMenu.view.fileSelection(areaId, projectId)
    }
    Menu {
        id: tagMenu
        title: qsTr("Tag vergeben")
        Instantiator {
            model: selectionMenu.entries.tags
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                icon.source: "image://tagswatch/" + modelData.colorIndex
                icon.color: "transparent"
                onTriggered: selectionMenu.view.tagSelection(modelData.id)
            }
            onObjectAdded: (index, object) => tagMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => tagMenu.removeItem(object)
        }
    }
    MenuItem {
        text: qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: selectionMenu.view.pinSelection()
    }
    MenuItem {
        objectName: "mergeEntry"
        visible: selectionMenu.entries.canMerge
        height: visible ? implicitHeight : 0
        text: qsTr("Zu einem Meeting zusammenführen")
        onTriggered: selectionMenu.view.mergeSelection()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "multiTrashEntry"
        text: selectionMenu.entries.trashTitle
        icon.source: Icons.source("trash", Tokens.systemRed)
        icon.color: "transparent"
        palette.windowText: Tokens.systemRed
        palette.text: Tokens.systemRed
        onTriggered: selectionMenu.view.trashSelection()
    }
}
