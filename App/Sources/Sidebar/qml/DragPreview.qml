import QtQuick
import KeltoUI

// What a row's drag shows under the pointer: the symbol before the name on a small card of
// paper. Drawn once into an image when a drag starts; never seen in place.
Rectangle {
    id: preview
    property string title
    property string symbol

    width: label.width + 12
    height: label.height + 12
    radius: 6
    color: Tokens.paper
    border.width: 1
    border.color: Tokens.line
    Accessible.ignored: true

    Row {
        id: label
        x: 6
        y: 6
        spacing: 6
        Icon {
            name: preview.symbol
            size: 13
            color: Tokens.graphite
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            // One line, however long the name.
            width: Math.min(implicitWidth, 280)
            text: preview.title.replace(/[\r\n\u2028\u2029]+/g, " ")
            textFormat: Text.PlainText
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Tokens.ink
        }
    }
}
