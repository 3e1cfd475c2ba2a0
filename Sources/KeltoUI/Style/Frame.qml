import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A group drawn around with a hairline.
T.Frame {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12

    background: Rectangle {
        radius: ControlLook.radius
        color: "transparent"
        border.color: ControlLook.border
    }
}
