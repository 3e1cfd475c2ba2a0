import QtQuick
import KeltoUI

// The round stop symbol inside stop buttons: a white filled square at 0.42 of the size on a
// ribbon circle that fills the square frame.
Item {
    id: mark
    property real size: 20
    readonly property real symbolSize: 0.42 * size

    width: size
    height: size
    Accessible.ignored: true

    Rectangle {
        objectName: "stopCircle"
        anchors.fill: parent
        radius: width / 2
        color: Tokens.ribbon
    }
    Icon {
        objectName: "stopSymbol"
        anchors.centerIn: parent
        name: "stop.fill"
        size: mark.symbolSize
        color: "white"
    }
}
