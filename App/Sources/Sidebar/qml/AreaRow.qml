import QtQuick
import KeltoUI

// An area with its disclosure chevron, or one of its projects or its muted row "Projekt
// hinzufügen …", indented under a hairline while the area is open. Rows and areas take drops.
Item {
    id: entry
    required property var sidebar
    required property string kind
    required property string rowId
    required property string title
    required property string symbol
    required property int tint
    required property string trailing
    // What a screen reader reads for the trailing text (a project's count as "1 Meeting").
    property string trailingName: trailing
    required property bool muted
    required property bool selected
    required property int disclosure
    required property string help
    readonly property bool nested: kind !== "area"
    // The area a project or end row belongs to; the end row's drop target is its own.
    readonly property string areaId: kind === "project" ? help : rowId
    readonly property string dropId: kind === "addProject" ? "end-" + rowId : rowId
    readonly property bool targeted: entry.sidebar.view.dropTarget === dropId
    readonly property string reorders: kind === "area" ? "area" : "project"
    height: row.height
    // The hairline of the indented block.
    Rectangle {
        visible: entry.nested
        x: 20
        y: 0
        width: 1
        height: entry.height + 1
        color: Tokens.line
    }
    SidebarRow {
        id: row
        x: entry.nested ? 22 : 0
        width: parent.width - x
        title: entry.title
        symbol: entry.symbol
        tint: entry.tint
        trailing: entry.trailing
        trailingName: entry.trailingName
        muted: entry.muted
        isSelected: entry.selected
        disclosure: entry.disclosure
        draggable: entry.kind !== "addProject"
        onDragStarted: entry.sidebar.beginDrag(entry.kind, entry.rowId, entry.title, () => row.dragHeld)
        insertionLine: entry.targeted && entry.sidebar.view.dragging === entry.reorders
        dropHighlight: entry.kind !== "addProject" && entry.targeted
                       && entry.sidebar.view.dragging !== entry.reorders
        onDisclosureToggled: entry.sidebar.view.toggleCollapsed(entry.rowId)
        onActivated: {
            if (entry.kind === "addProject")
                entry.sidebar.view.newProject(entry.rowId)
            else
                entry.sidebar.view.toggleScope(entry.kind, entry.rowId)
        }
        onMenuRequested: {
            if (entry.kind !== "addProject") entry.sidebar.showScopeMenu(entry.kind, entry.rowId)
        }
    }
    DropArea {
        anchors.fill: row
        keys: ["text/plain"]
        onEntered: entry.sidebar.view.dragEntered(entry.dropId)
        onExited: entry.sidebar.view.dragLeft(entry.dropId)
        onDropped: (drop) => {
            if (entry.sidebar.view.drop(entry.kind, entry.rowId, entry.areaId, drop.text))
                drop.acceptProposedAction()
        }
    }
}
