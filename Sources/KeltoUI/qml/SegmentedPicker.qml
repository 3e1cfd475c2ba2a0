import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A titled choice shown as joined segments, the chosen one filled with ink.
Item {
    id: row
    property string title
    property var choices: []
    property var value
    signal picked(var value)

    implicitWidth: label.implicitWidth + 12 + segments.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, segments.implicitHeight)

    Text {
        id: label
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.ink
    }
    Row {
        id: segments
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: row.choices
            T.AbstractButton {
                id: segment
                required property var modelData
                readonly property bool chosen: modelData.value === row.value
                implicitWidth: segmentLabel.implicitWidth + 24
                implicitHeight: 26
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.title
                Accessible.checked: chosen
                onClicked: if (!chosen) row.picked(modelData.value)
                background: Rectangle {
                    radius: 6
                    color: segment.chosen ? Tokens.ink : "transparent"
                    border.width: 1
                    border.color: Tokens.withAlpha(Tokens.ink, 0.35)
                }
                contentItem: Text {
                    id: segmentLabel
                    text: segment.modelData.title
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: segment.chosen ? Tokens.paper : Tokens.ink
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
