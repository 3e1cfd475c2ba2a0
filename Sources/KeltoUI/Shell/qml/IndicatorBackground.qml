import QtQuick
import KeltoUI

// The background of a floating indicator in the stored look, in a rounded shape (`radius`; half
// the height gives a capsule). Solid: opaque black. Glass: a dark translucent base, black at
// 0.86 and a white hairline at 0.18 — the same in light and dark appearance. Put it behind the
// indicator's content (anchors.fill). `look` follows the stored look unless the caller sets it.
Item {
    id: background
    property string look: stored.look
    property real radius: height / 2

    IndicatorLookState {
        id: stored
    }

    Rectangle {
        objectName: "solid"
        anchors.fill: parent
        radius: background.radius
        visible: background.look !== "glass"
        color: "black"
    }
    Item {
        anchors.fill: parent
        visible: background.look === "glass"
        // The desktop offers no material behind a window: a dark, see-through base stands in for it.
        Rectangle {
            anchors.fill: parent
            radius: background.radius
            color: Qt.rgba(0.16, 0.16, 0.17, 0.55)
        }
        Rectangle {
            objectName: "dimming"
            anchors.fill: parent
            radius: background.radius
            color: Qt.rgba(0, 0, 0, stored.glassDimming)
        }
        Rectangle {
            objectName: "hairline"
            anchors.fill: parent
            radius: background.radius
            color: "transparent"
            border.width: 0.5
            border.color: Qt.rgba(1, 1, 1, 0.18)
        }
    }
}
