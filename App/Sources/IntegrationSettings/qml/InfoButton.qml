import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// The small info symbol: the text as its tooltip and, while pressed open, in a popover below it.
T.Button {
    id: button
    property string info
    property bool shown: false

    implicitWidth: 16
    implicitHeight: 16
    padding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: qsTr("Info")
    Accessible.description: info
    HoverTip { text: button.info }
    onClicked: shown = !shown

    contentItem: Icon {
        name: "info.circle"
        size: 13
        color: Tokens.graphite
    }
    background: Item {}

    Popup {
        id: popover
        objectName: "infoPopover"
        readonly property string title: qsTr("Info")
        y: button.height + 4
        x: Math.min(0, (button.parent ? button.parent.width : 280) - 304)
        padding: 12
        focus: true
        // A press on the button itself toggles it; a press elsewhere or Escape dismisses it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        visible: button.shown
        onClosed: button.shown = false
        background: Rectangle {
            color: Tokens.paper
            radius: 8
            border.width: 1
            border.color: Tokens.line
        }
        contentItem: Text {
            width: 280
            text: button.info
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
