import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A row of the account panel: an 18-point-wide graphite symbol and the title in ink, on a faint
// ink fill while hovered or pressed. The owner's extra rows use it too.
T.Button {
    id: row
    property string symbol

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 8
    rightPadding: 8
    topPadding: 5
    bottomPadding: 5
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    font.pixelSize: 13
    Accessible.role: Accessible.MenuItem
    Accessible.name: text
    Accessible.ignored: !visible

    background: Rectangle {
        radius: 6
        color: row.hovered || row.down ? Tokens.withAlpha(Tokens.ink, 0.08) : "transparent"
        border.width: row.visualFocus ? 2 : 0
        border.color: Tokens.ribbon
    }
    contentItem: Row {
        spacing: 8
        Item {
            width: 18
            height: label.implicitHeight
            Icon {
                anchors.centerIn: parent
                name: row.symbol
                size: 15
                color: Tokens.graphite
            }
        }
        Text {
            id: label
            text: row.text
            textFormat: Text.PlainText
            font: row.font
            color: Tokens.ink
            elide: Text.ElideRight
            width: Math.min(implicitWidth, row.availableWidth - 26)
        }
    }
}
