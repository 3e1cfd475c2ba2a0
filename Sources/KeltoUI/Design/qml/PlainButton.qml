import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A borderless text button with an optional symbol before the text. Framed (the sidebar's "Mehr",
// "Alle", the filter chip): some padding, a soft fill while pressed and a focus ring. Bare (the
// live page's banners and cards): the label alone, dimmed while pressed.
T.Button {
    id: control
    property bool framed: true
    property color textColor: framed ? Tokens.graphite : Tokens.ink
    property string symbol
    property string help

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: framed ? 8 : 0
    rightPadding: framed ? 8 : 0
    topPadding: framed ? 3 : 0
    bottomPadding: framed ? 3 : 0
    focusPolicy: framed ? Qt.TabFocus : Qt.StrongFocus
    hoverEnabled: framed ? Qt.styleHints.useHoverEffects : true
    opacity: !framed && down ? 0.6 : 1
    font.pixelSize: framed ? 12 : 13
    font.weight: framed ? Font.Medium : Font.Normal
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.ignored: !visible

    contentItem: Row {
        spacing: 4
        Icon {
            visible: control.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: control.symbol
            size: 12
            color: control.textColor
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: control.textColor
            elide: Text.ElideRight
        }
    }
    background: Rectangle {
        visible: control.framed
        radius: 6
        color: Tokens.withAlpha(Tokens.ink, control.down ? 0.08 : 0)
        border.width: control.visualFocus ? 2 : 0
        border.color: Tokens.ribbon
    }
    HoverTip { text: control.help }
}
