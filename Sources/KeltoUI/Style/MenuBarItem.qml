import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A menu's title in the menu bar: ink, on a faint ink fill while open or under the pointer.
T.MenuBarItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    spacing: 6
    padding: 4
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    palette.buttonText: Tokens.ink
    icon.width: 16
    icon.height: 16
    icon.color: palette.buttonText

    contentItem: IconLabel {
        spacing: control.spacing
        mirrored: control.mirrored
        display: control.display
        alignment: Qt.AlignLeft
        icon: control.icon
        text: control.text
        font: control.font
        color: control.enabled ? control.palette.buttonText : Tokens.graphite
    }

    background: Rectangle {
        implicitWidth: 24
        implicitHeight: 24
        radius: 5
        color: control.down || control.highlighted ? ControlLook.downFill
               : control.hovered ? ControlLook.hoverFill : "transparent"
    }
}
