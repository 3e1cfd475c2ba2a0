import QtQuick
import QtQuick.Controls
import KeltoUI

// The context menu of the selected meetings: file, tag, pin, merge two, trash them all.
Menu {
    id: menu
    required property var view
    property var entries: ({ count: 0, heading: "", trashTitle: "", canMerge: false, areas: [], tags: [] })

    function show() {
        menu.entries = menu.view.multiMenu()
        menu.popup()
    }

    MenuItem {
        objectName: "multiHeading"
        text: menu.entries.heading
        enabled: false
    }
    FileMenu {
        areas: menu.entries.areas
        onChosen: (areaId, projectId) => menu.view.fileSelection(areaId, projectId)
    }
    Menu {
        id: tagMenu
        title: qsTr("Tag vergeben")
        Instantiator {
            model: menu.entries.tags
            delegate: MenuItem {
                required property var modelData
                text: modelData.name
                icon.source: "image://tagswatch/" + modelData.colorIndex
                icon.color: "transparent"
                onTriggered: menu.view.tagSelection(modelData.id)
            }
            onObjectAdded: (index, object) => tagMenu.insertItem(index, object)
            onObjectRemoved: (index, object) => tagMenu.removeItem(object)
        }
    }
    MenuItem {
        text: qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: menu.view.pinSelection()
    }
    MenuItem {
        objectName: "mergeEntry"
        visible: menu.entries.canMerge
        height: visible ? implicitHeight : 0
        text: qsTr("Zu einem Meeting zusammenführen")
        onTriggered: menu.view.mergeSelection()
    }
    MenuSeparator {}
    MenuItem {
        objectName: "multiTrashEntry"
        text: menu.entries.trashTitle
        icon.source: Icons.source("trash", Tokens.systemRed)
        icon.color: "transparent"
        palette.windowText: Tokens.systemRed
        palette.text: Tokens.systemRed
        onTriggered: menu.view.trashSelection()
    }
}
