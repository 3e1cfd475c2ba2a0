import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The compact button of a settings row: 13-point label, 22 points high, a light fill under a
// hairline border; `destructive` draws the label in red. Disabled, it fades.
T.Button {
    id: control
    property bool destructive

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 24
    leftPadding: 10
    rightPadding: 10
    topPadding: 2
    bottomPadding: 2
    font.pixelSize: 13
    opacity: enabled ? 1 : 0.45
    focusPolicy: Qt.StrongFocus
    Accessible.name: text

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.destructive ? Tokens.systemRed : Tokens.ink
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 6
        color: Tokens.withAlpha(Tokens.ink, control.down ? 0.14 : 0.05)
        // The keyboard's focus is drawn as on the other controls.
        border.width: control.visualFocus ? 2 : 1
        border.color: control.visualFocus ? ControlLook.focus : Tokens.withAlpha(Tokens.ink, 0.14)
    }
}
