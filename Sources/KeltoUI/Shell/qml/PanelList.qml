import QtQuick
import KeltoUI

// A titled block of the menu-bar panel's content (recent meetings and the like): the title in
// caption size and graphite, then the children, 6 apart.
Column {
    id: list
    property string title
    default property alias content: items.data
    spacing: 6

    Text {
        objectName: "title"
        text: list.title
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Tokens.graphite
    }
    Column {
        id: items
        width: list.width
        spacing: 4
    }
}
