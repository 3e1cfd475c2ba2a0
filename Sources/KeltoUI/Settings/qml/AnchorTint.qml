import QtQuick
import KeltoUI

// The flash of a found settings row: the accent at 18 % over the marked item, 5 points beyond it
// on every side, fading in within 0.2 s and out within 0.6 s. Draws behind the item's content and
// takes no clicks.
Rectangle {
    required property bool lit

    objectName: "tint"
    z: -1
    anchors.fill: parent
    anchors.margins: -5
    radius: 6
    color: Tokens.ribbon
    opacity: lit ? 0.18 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: lit ? 200 : 600
            easing.type: Easing.OutQuad
        }
    }
}
