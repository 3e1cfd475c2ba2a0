import QtQuick
import KeltoUI

// "Bereiche": each area with its disclosure chevron and, while open, its projects indented under
// a hairline and the muted row "Projekt hinzufügen …".
Column {
    id: section
    required property var sidebar
    readonly property var view: sidebar.view
    spacing: 1

    SectionLabel {
        width: section.width
        title: qsTr("Bereiche")
        IconButton {
            objectName: "addArea"
            symbol: "plus"
            size: 20
            text: qsTr("Bereich anlegen, z. B. „Kunden“ oder „Privat“")
            onClicked: section.view.newArea()
        }
    }
    Repeater {
        model: section.view.areas
        delegate: Item {
            id: entry
            required property string kind
            required property string rowId
            required property string title
            required property string symbol
            required property int tint
            required property string trailing
            required property bool muted
            required property bool selected
            required property int disclosure
            required property string help
            readonly property bool nested: kind !== "area"
            // The area a project or end row belongs to; the end row's drop target is its own.
            readonly property string areaId: kind === "project" ? help : rowId
            readonly property string dropId: kind === "addProject" ? "end-" + rowId : rowId
            readonly property bool targeted: section.view.dropTarget === dropId
            readonly property string reorders: kind === "area" ? "area" : "project"
            width: section.width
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
                muted: entry.muted
                isSelected: entry.selected
                disclosure: entry.disclosure
                draggable: entry.kind !== "addProject"
                onDragStarted: section.sidebar.beginDrag(entry.kind, entry.rowId, entry.title, () => row.dragHeld)
                insertionLine: entry.targeted && section.view.dragging === entry.reorders
                dropHighlight: entry.kind !== "addProject" && entry.targeted
                               && section.view.dragging !== entry.reorders
                onDisclosureToggled: section.view.toggleCollapsed(entry.rowId)
                onActivated: {
                    if (entry.kind === "addProject")
                        section.view.newProject(entry.rowId)
                    else
                        section.view.toggleScope(entry.kind, entry.rowId)
                }
                onMenuRequested: {
                    if (entry.kind !== "addProject") section.sidebar.showScopeMenu(entry.kind, entry.rowId)
                }
            }
            DropArea {
                anchors.fill: row
                keys: ["text/plain"]
                onEntered: section.view.dragEntered(entry.dropId)
                onExited: section.view.dragLeft(entry.dropId)
                onDropped: (drop) => {
                    if (section.view.drop(entry.kind, entry.rowId, entry.areaId, drop.text))
                        drop.acceptProposedAction()
                }
            }
        }
    }
}
