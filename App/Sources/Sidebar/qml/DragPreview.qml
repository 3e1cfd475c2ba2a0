import QtQuick
import KeltoUI

// What a row's drag shows under the pointer: the symbol before the name on a small card of
// paper. Drawn once into an image when a drag starts; never seen in place. Sized by bindings
// alone (no positioner), so its size is right at once when the name changes.
Rectangle {
    id: preview
    property string title
    property string symbol

    width: name.x + name.width + 6
    height: Math.max(symbolIcon.height, name.height) + 12
    radius: 6
    color: Tokens.paper
    border.width: 1
    border.color: Tokens.line
    Accessible.ignored: true

    Icon {
        id: symbolIcon
        x: 6
        anchors.verticalCenter: parent.verticalCenter
        name: preview.symbol
        size: 13
        color: Tokens.graphite
    }
    Text {
        id: name
        x: symbolIcon.x + symbolIcon.width + 6
        anchors.verticalCenter: parent.verticalCenter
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
