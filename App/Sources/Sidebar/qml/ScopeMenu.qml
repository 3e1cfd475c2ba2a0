import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// The context menu of an area, a project or a tag chip: what each offers of pin, new project,
// rename, colour, questions and delete.
Menu {
    id: menu
    required property var view
    property string kind
    property string scopeId
    property bool pinned

    function show(kind, id) {
        menu.kind = kind
        menu.scopeId = id
        menu.pinned = menu.view.scopeMenu(kind, id).pinned
        menu.placeColors()
        menu.placeRetention()
        if (kind !== "tag") retention.current = menu.view.retentionChoice(id)
        menu.popup()
    }

    MenuItem {
        visible: menu.kind === "project"
        height: visible ? implicitHeight : 0
        text: menu.pinned ? qsTr("Lösen") : qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: menu.view.setProjectPinned(menu.scopeId, !menu.pinned)
    }
    MenuItem {
        visible: menu.kind === "area"
        height: visible ? implicitHeight : 0
        text: qsTr("Projekt hinzufügen")
        icon.source: Icons.source("plus", Tokens.ink)
        onTriggered: menu.view.newProject(menu.scopeId)
    }
    MenuItem {
        objectName: "renameEntry"
        text: qsTr("Umbenennen")
        icon.source: Icons.source("pencil", Tokens.ink)
        onTriggered: menu.view.rename(menu.kind, menu.scopeId)
    }
    ColorMenu {
        id: colors
        allowsNone: menu.kind === "area"
        onPick: (index) => menu.view.setColor(menu.kind, menu.scopeId, index)
    }
    RetentionMenu {
        id: retention
        view: menu.view
        scopeId: menu.scopeId
    }
    MenuItem {
        visible: menu.kind !== "tag"
        height: visible ? implicitHeight : 0
        text: menu.kind === "area" ? qsTr("Fragen zu diesem Bereich …") : qsTr("Fragen zu diesem Projekt …")
        icon.source: Icons.source("bubble.left.and.text.bubble.right", Tokens.ink)
        onTriggered: menu.view.askAbout(menu.scopeId)
    }
    MenuSeparator {}
    MenuItem {
        objectName: "deleteEntry"
        text: qsTr("Löschen …")
        icon.source: Icons.source("trash", Tokens.systemRed)
        icon.color: "transparent"
        palette.windowText: Tokens.systemRed
        palette.text: Tokens.systemRed
        onTriggered: menu.view.askDelete(menu.kind, menu.scopeId)
    }
    // Tags keep their transcripts as their meetings do: no retention submenu.
    property bool retentionShown: true
    function placeRetention() {
        const wanted = menu.kind !== "tag"
        if (wanted === menu.retentionShown) return
        const at = menu.colorsShown ? 4 : 3
        if (wanted)
            menu.insertMenu(at, retention)
        else
            menu.takeMenu(at)
        menu.retentionShown = wanted
    }
    // The colour submenu sits after "Umbenennen"; projects have no colour of their own.
    property bool colorsShown: true
    function placeColors() {
        const wanted = menu.kind !== "project"
        if (wanted === menu.colorsShown) return
        if (wanted)
            menu.insertMenu(3, colors)
        else
            menu.takeMenu(3)
        menu.colorsShown = wanted
    }
}
