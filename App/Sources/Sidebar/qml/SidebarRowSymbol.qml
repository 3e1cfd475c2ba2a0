import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
Item {
    id: symbol
    required property Item row
    objectName: "symbol"
    visible: row.symbol !== ""
    width: 16
    height: 16
    anchors.verticalCenter: parent.verticalCenter
    Icon {
        anchors.centerIn: parent
        name: symbol.row.symbol
        size: 13
        color: symbol.row.symbolTint.a > 0 ? symbol.row.symbolTint
             : symbol.row.tint >= 0 ? TagPalette.color(symbol.row.tint, Tokens.dark) : Tokens.graphite
    }
}
