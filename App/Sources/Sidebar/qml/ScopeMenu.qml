import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// The context menu of an area, a project or a tag chip: what each offers of pin, new project,
// rename, colour, summary template, transcript retention, questions and delete.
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
        menu.placeSubmenus()
        if (kind !== "tag") {
            retention.current = menu.view.retentionChoice(id)
            templates.load(id)
        }
        menu.width = menu.widthFor(menu)
        retention.width = menu.widthFor(retention)
        menu.popup()
    }

    MenuItem {
        visible: menu.kind === "project"
        height: visible ? implicitHeight : 0
        text: menu.pinned ? qsTr("Lösen") : qsTr("Anheften")
        icon.source: Icons.source("pin", Tokens.ink)
        onTriggered: menu.view.setProjectPinned(menu.scopeId, !menu.pinned)
    }
    MenuSeparator {
        visible: menu.kind === "project"
        height: visible ? implicitHeight : 0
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
    TemplateMenu {
        id: templates
        objectName: "templateMenu"
        view: menu.view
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
    // Wide enough for the longest entry, up to a limit (a template's name may be very long).
    function widthFor(which) {
        let widest = 0
        for (let i = 0; i < which.count; ++i)
            widest = Math.max(widest, which.itemAt(i).implicitWidth)
        return Math.max(200, Math.min(360, widest + which.leftPadding + which.rightPadding))
    }
    // The submenus follow "Umbenennen": colour (areas and tags), then the template preset and the
    // transcript retention (areas and projects); each entry with its symbol.
    function placeSubmenus() {
        const all = [colors, templates, retention]
        for (let m = 0; m < all.length; ++m) {
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i).subMenu === all[m]) {
                    menu.takeMenu(i)
                    break
                }
            }
        }
        let at = 0
        while (at < menu.count && menu.itemAt(at).objectName !== "renameEntry") ++at
        ++at
        const wanted = []
        if (menu.kind !== "project") wanted.push([colors, "paintpalette"])
        if (menu.kind !== "tag") wanted.push([templates, "doc.text"], [retention, "clock.badge.xmark"])
        for (let w = 0; w < wanted.length; ++w) {
            menu.insertMenu(at, wanted[w][0])
            const entry = menu.itemAt(at)
            entry.icon.source = Icons.source(wanted[w][1], Tokens.ink)
            ++at
        }
    }
}
