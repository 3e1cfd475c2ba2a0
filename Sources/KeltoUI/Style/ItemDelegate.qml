import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A row of a list: ink text; highlighted, pressed or under the pointer on a faint ink fill, so the
// text keeps its colour.
T.ItemDelegate {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 6
    horizontalPadding: 10
    spacing: 6
    hoverEnabled: true
    palette.text: Tokens.ink
    icon.width: 16
    icon.height: 16
    icon.color: palette.text

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: control.display === IconLabel.IconOnly || control.display === IconLabel.TextUnderIcon
                   ? Qt.AlignCenter : Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? control.palette.text : Tokens.graphite
    }

    background: Rectangle {
        implicitWidth: 100
        implicitHeight: 26
        radius: 5
        color: control.down ? ControlLook.downFill
               : control.highlighted || control.hovered ? ControlLook.hoverFill : "transparent"
        border.width: control.visualFocus ? 2 : 0
        border.color: ControlLook.focus
    }
}
