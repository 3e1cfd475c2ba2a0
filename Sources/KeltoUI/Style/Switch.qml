import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A switch with the design system's drawn track and knob (the look of KeltoSwitch): the knob
// slides right when on; off, a faint track with a graphite hairline.
T.Switch {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    spacing: 8
    hoverEnabled: true
    palette.windowText: Tokens.ink

    indicator: Rectangle {
        implicitWidth: 38
        implicitHeight: 22
        x: control.text ? (control.mirrored ? control.width - width - control.rightPadding : control.leftPadding)
                        : control.leftPadding + (control.availableWidth - width) / 2
        y: control.topPadding + (control.availableHeight - height) / 2
        radius: 11
        opacity: control.enabled ? 1 : 0.38
        color: control.checked ? Tokens.toggleOn : Tokens.withAlpha(Tokens.ink, 0.14)
        border.width: control.visualFocus ? 2 : control.checked ? 0 : 1
        border.color: control.visualFocus ? ControlLook.focus : Tokens.graphite

        Rectangle {
            width: 18
            height: 18
            radius: 9
            y: 2
            x: Math.max(2, Math.min(parent.width - width - 2, control.visualPosition * (parent.width - width - 4) + 2))
            color: control.checked ? Tokens.toggleKnob : (Tokens.dark ? Tokens.graphite : "white")
            Behavior on x {
                enabled: !control.down && !Tokens.reduceMotion
                NumberAnimation { duration: 180; easing.type: Easing.OutCubic }
            }
        }
    }

    contentItem: Text {
        leftPadding: control.indicator && !control.mirrored ? control.indicator.width + control.spacing : 0
        rightPadding: control.indicator && control.mirrored ? control.indicator.width + control.spacing : 0
        text: control.text
        font: control.font
        color: control.enabled ? control.palette.windowText : Tokens.graphite
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
    }
}
