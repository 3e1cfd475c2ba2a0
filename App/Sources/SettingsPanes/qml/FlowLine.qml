import QtQuick
import KeltoUI

// A symbol beside a wrapping explanation line in the callout size and graphite.
Row {
    id: line
    property string symbol
    property string text
    spacing: 6
    Icon {
        name: line.symbol
        color: Tokens.graphite
        y: 1
    }
    Text {
        width: line.width - x
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
