import QtQuick
import QtQuick.Templates as T
import KeltoUI

// "Live" with a down arrow and, when lines arrived since the reader left, their count.
T.Button {
    id: control
    property int newLines

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32
    leftPadding: 12
    rightPadding: 12
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: labels.jumpLabel(newLines)
    HoverTip { text: labels.jumpTip() }

    LiveFollowState { id: labels }

    contentItem: Row {
        spacing: 5
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "arrow.down"
            size: 12
            color: Tokens.ink
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Live"
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Tokens.ink
        }
        Rectangle {
            objectName: "badge"
            anchors.verticalCenter: parent.verticalCenter
            visible: control.newLines > 0
            width: Math.max(17, count.implicitWidth + 10)
            height: 17
            radius: height / 2
            color: Tokens.ribbon
            Text {
                id: count
                anchors.centerIn: parent
                text: String(control.newLines)
                textFormat: Text.PlainText
                font: Fonts.typewriter(11)
                color: Tokens.paper
            }
        }
    }
    background: Item {
        Rectangle { // shadow, 2 points down
            anchors.fill: parent
            anchors.topMargin: 2
            anchors.bottomMargin: -2
            radius: height / 2
            color: Qt.rgba(0, 0, 0, 0.14)
        }
        Rectangle {
            anchors.fill: parent
            radius: height / 2
            color: Tokens.paper
            border.width: 0.5
            border.color: Tokens.withAlpha(Tokens.ink, 0.12)
        }
    }
}
