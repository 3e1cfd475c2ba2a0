import QtQuick
import KeltoUI

// The keyboard's focus around a control with a fill of its own, which a border of the focus
// colour would vanish into (ink, ribbon): a ring a little outside the shape, following its
// rounding. A child of the control's background; `shown` is the control's visualFocus.
Rectangle {
    property bool shown
    readonly property real outset: 4
    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -outset
    radius: parent && parent.radius !== undefined && parent.radius > 0 ? parent.radius + outset : 0
    color: "transparent"
    visible: shown
    border.width: 2
    border.color: ControlLook.focus
}
