import QtQuick
import KeltoUI

// One grouped section of a settings pane: an optional header over a card whose rows are laid out
// top to bottom. Rows take the card's width.
Column {
    id: section
    property string title
    default property alias rows: rowColumn.data
    spacing: 6

    Text {
        objectName: "sectionTitle"
        visible: section.title.length > 0
        text: section.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        font.weight: Font.DemiBold
        color: Tokens.ink
        Accessible.role: Accessible.Heading
    }
    Rectangle {
        width: section.width
        height: rowColumn.implicitHeight + 24
        radius: 8
        color: Tokens.withAlpha(Tokens.ink, 0.03)
        border.width: 1
        border.color: Tokens.line
        Column {
            id: rowColumn
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 12
        }
    }
}
