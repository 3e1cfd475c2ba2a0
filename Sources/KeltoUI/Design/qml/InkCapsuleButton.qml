import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A prominent capsule button: paper text on ink, dimmed and shrunk a little while pressed; with
// `symbol` set, the symbol leads the label.
T.Button {
    id: control
    property string symbol
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    font.pixelSize: 13
    font.weight: Font.Medium
    opacity: down ? 0.85 : 1
    scale: down ? 0.98 : 1
    Accessible.name: text

    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    // The label stays centred when the button is stretched wider than it.
    contentItem: Item {
        implicitWidth: label.implicitWidth
        implicitHeight: label.implicitHeight
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 6
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: Tokens.paper
                size: 14
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: Tokens.paper
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
            }
        }
    }
    background: Rectangle {
        radius: height / 2
        color: Tokens.ink
        FocusRing { shown: control.visualFocus }
    }
}
