import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// A capsule chip with a symbol and a short title (`text`) that opens a popover with the
// explanation; warnings in the desktop's orange.
T.Button {
    id: chip
    property string explanation
    property string symbol
    property bool warning
    property bool shown
    readonly property color tint: warning ? Tokens.systemOrange : Tokens.graphite

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 9
    rightPadding: 9
    topPadding: 3
    bottomPadding: 3
    font.pixelSize: 12
    Accessible.name: text
    Accessible.description: explanation
    onClicked: shown = !shown

    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            size: 12
            color: chip.tint
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text
            textFormat: Text.PlainText
            font: chip.font
            color: chip.tint
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Tokens.withAlpha(Tokens.ink, 0.06)
        FocusRing { shown: chip.visualFocus }
    }

    Popup {
        objectName: "popover"
        readonly property string title: chip.text
        y: chip.height + 6
        padding: 14
        contentWidth: 300 // the explanation wraps at this width instead of widening the popover
        visible: chip.shown
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        onClosed: chip.shown = false
        background: Rectangle {
            color: Tokens.paper
            radius: 8
            border.color: Tokens.line
        }
        contentItem: Text {
            text: chip.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.ink
        }
    }
}
