import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// An entry of a menu: ink on paper; the entry under the pointer or the keyboard on a faint ink
// fill, so its text keeps its colour. Checkable entries show a check mark, submenus a chevron, and
// an entry whose action has a shortcut shows it at the trailing side.
T.MenuItem {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 5
    horizontalPadding: 10
    spacing: 6
    hoverEnabled: true
    palette.text: Tokens.ink
    icon.width: 16
    icon.height: 16
    icon.color: textColor

    readonly property color textColor: enabled ? palette.text : Tokens.graphite

    // The action's shortcut, when it has one, at the trailing side ("Strg+O").
    readonly property string shortcutText: control.action ? ShortcutText.of(control.action.shortcut) : ""

    contentItem: Item {
        readonly property real arrowPadding: control.subMenu && control.arrow ? control.arrow.width + control.spacing : 0
        readonly property real indicatorPadding: control.checkable && control.indicator ? control.indicator.width + control.spacing : 0
        readonly property real keysWidth: control.shortcutText.length > 0 ? keys.implicitWidth + 24 : 0
        // The label's padding already holds the room for the shortcut, the check mark and the arrow.
        implicitWidth: label.implicitWidth
        implicitHeight: Math.max(label.implicitHeight, keys.implicitHeight)

        IconLabel {
            id: label
            anchors.fill: parent
            leftPadding: !control.mirrored ? parent.indicatorPadding : parent.arrowPadding + parent.keysWidth
            rightPadding: control.mirrored ? parent.indicatorPadding : parent.arrowPadding + parent.keysWidth
            spacing: control.spacing
            mirrored: control.mirrored
            display: control.display
            alignment: Qt.AlignLeft
            icon: control.icon
            text: control.text
            font: control.font
            color: control.textColor
        }
        Text {
            id: keys
            objectName: "shortcutText"
            visible: control.shortcutText.length > 0
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: control.mirrored ? undefined : parent.right
            anchors.left: control.mirrored ? parent.left : undefined
            anchors.rightMargin: parent.arrowPadding
            anchors.leftMargin: parent.arrowPadding
            text: control.shortcutText
            textFormat: Text.PlainText
            font: control.font
            color: Tokens.graphite
        }
    }

    indicator: Icon {
        x: control.mirrored ? control.width - width - control.rightPadding : control.leftPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.checkable
        opacity: control.checked ? 1 : 0
        name: "checkmark"
        size: 12
        color: control.textColor
    }

    arrow: Icon {
        x: control.mirrored ? control.leftPadding : control.width - width - control.rightPadding
        y: control.topPadding + (control.availableHeight - height) / 2
        visible: control.subMenu
        name: control.mirrored ? "chevron.left" : "chevron.right"
        size: 12
        color: control.textColor
    }

    background: Rectangle {
        implicitWidth: 200
        implicitHeight: 26
        radius: 5
        color: control.down ? ControlLook.downFill
               : control.highlighted || control.hovered ? ControlLook.hoverFill : "transparent"
    }
}
