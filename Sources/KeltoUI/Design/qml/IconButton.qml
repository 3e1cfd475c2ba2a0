import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A small square icon button. `text` is its name for assistive technologies and its tooltip;
// only the symbol is drawn.
T.Button {
    id: control
    property string symbol
    property real size: 24
    property real symbolSize: size * 0.47
    property bool destructive
    readonly property color symbolColor: !enabled ? Tokens.graphite : destructive ? Tokens.systemRed : Tokens.ink

    implicitWidth: size
    implicitHeight: size
    padding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    HoverTip { text: control.text }

    contentItem: Item {
        Icon {
            anchors.centerIn: parent
            name: control.symbol
            size: control.symbolSize
            color: control.symbolColor
        }
    }
    background: Rectangle {
        radius: control.size * 0.25
        color: Tokens.withAlpha(Tokens.ink, control.down ? 0.14 : control.hovered ? 0.09 : 0.05)
        // The keyboard's focus is drawn as on the other controls.
        border.width: control.visualFocus ? 2 : 0
        border.color: ControlLook.focus
    }
}
