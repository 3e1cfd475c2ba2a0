import QtQuick
import KeltoUI

// The status symbol of a speaker: a filled check when assigned, a ring with "?" when marked
// unknown, an empty ring when still open.
Item {
    id: symbol
    property string name
    property color color: Tokens.graphite
    width: 16; height: 16

    Icon {
        visible: symbol.name === "checkmark.circle.fill"
        name: "checkmark.circle.fill"
        size: 16
        color: symbol.color
    }
    Rectangle {
        visible: symbol.name !== "checkmark.circle.fill"
        anchors.fill: parent
        anchors.margins: 1
        radius: width / 2
        color: "transparent"
        border.width: 1.3
        border.color: symbol.color
        Text {
            visible: symbol.name === "questionmark.circle"
            anchors.centerIn: parent
            text: "?"
            font.pixelSize: 10
            font.bold: true
            color: symbol.color
        }
    }
}
