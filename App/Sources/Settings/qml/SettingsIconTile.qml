import QtQuick
import KeltoUI

// The small square at the front of a remote-access row: the application's logo where one is
// shipped, else its symbol. No logos are shipped yet, so the symbol is drawn. Decoration only.
Rectangle {
    id: tile
    property string symbol
    property string logo

    width: 26
    height: 26
    radius: 7
    color: Tokens.withAlpha(Tokens.graphite, 0.16)
    Accessible.ignored: true

    Icon {
        anchors.centerIn: parent
        name: tile.symbol
        size: 13
        color: Tokens.ink
    }
}
