import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A borderless text button with an optional symbol before the text ("Mehr", "Alle", the filter
// chip).
T.Button {
    id: control
    property color textColor: Tokens.graphite
    property string symbol
    property string help

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 8
    rightPadding: 8
    topPadding: 3
    bottomPadding: 3
    focusPolicy: Qt.TabFocus
    font.pixelSize: 12
    font.weight: Font.Medium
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
        radius: 6
        color: Tokens.withAlpha(Tokens.ink, control.down ? 0.08 : 0)
        border.width: control.visualFocus ? 2 : 0
        border.color: Tokens.ribbon
    }
    HoverTip { text: control.help }
}
