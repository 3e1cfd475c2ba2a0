import QtQuick

// An area, project or "Projekt hinzufügen …" row in the sidebar's list.
ListSlot {
    id: slot
    required property string kind
    required property string rowId
    required property string title
    required property string symbol
    required property int tint
    required property string trailing
    required property string trailingName
    required property bool muted
    required property bool selected
    required property int disclosure
    required property string help
    height: row.height
    AreaRow {
        id: row
        x: 10
        width: slot.width - 20
        sidebar: slot.sidebar
        kind: slot.kind
        rowId: slot.rowId
        title: slot.title
        symbol: slot.symbol
        tint: slot.tint
        trailing: slot.trailing
        trailingName: slot.trailingName
        muted: slot.muted
        selected: slot.selected
        disclosure: slot.disclosure
        help: slot.help
    }
}
