import QtQuick
import KeltoUI

// A small calendar sheet drawn in ink: the symbol of the due-date button.
Item {
    property color color: Tokens.ink
    width: 11
    height: 11
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: 1
        radius: 2
        color: "transparent"
        border.width: 1.2
        border.color: parent.color
    }
    Rectangle { x: 0; y: 1; width: parent.width; height: 3; radius: 1; color: parent.color }
    Rectangle { x: 2.5; y: 0; width: 1.2; height: 3; color: parent.color }
    Rectangle { x: parent.width - 3.7; y: 0; width: 1.2; height: 3; color: parent.color }
}
