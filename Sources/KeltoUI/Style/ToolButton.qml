import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A tool button: a flat button whose faint fill shows only under the pointer, when pressed or
// checked. The text takes `palette.buttonText`, as on every button.
T.ToolButton {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    padding: 5
    horizontalPadding: 12
    spacing: 6
    hoverEnabled: true
    flat: true
    palette.buttonText: Tokens.ink
    icon.width: 16
    icon.height: 16
    icon.color: textColor

    readonly property color textColor: highlighted ? Tokens.paper : enabled ? palette.buttonText : Tokens.graphite

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        icon: control.icon
        text: control.text
        font: control.font
        color: control.textColor
    }

    background: Rectangle {
        implicitWidth: 64
        implicitHeight: 26
        radius: ControlLook.radius
        // A flat button reached with the keyboard shows its focus ring, on no fill of its own.
        visible: !control.flat || control.down || control.checked || control.highlighted || control.hovered
                 || control.visualFocus
        color: control.highlighted
               ? Tokens.withAlpha(Tokens.ink, control.down ? 0.8 : control.hovered ? 0.9 : 1)
               : control.down ? ControlLook.downFill
               : control.checked ? ControlLook.checkedFill
               : control.hovered ? ControlLook.hoverFill
               : control.flat ? "transparent"
               : ControlLook.fill
        border.width: control.visualFocus ? 2 : control.flat || control.highlighted ? 0 : 1
        border.color: control.visualFocus ? ControlLook.focus
                      : control.checked ? ControlLook.strongBorder : ControlLook.border
    }
}
