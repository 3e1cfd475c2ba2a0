import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The on-device recogniser's language code beside the recording's title in the status item's
// panel: a small framed button that switches the language.
T.Button {
    id: control
    property string label
    property string help
    signal toggle()

    implicitWidth: Math.max(22, frame.implicitWidth)
    implicitHeight: Math.max(22, frame.implicitHeight)
    padding: 0
    hoverEnabled: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    onClicked: toggle()
    HoverTip { text: control.help }

    contentItem: Item {
        Rectangle {
            id: frame
            anchors.centerIn: parent
            implicitWidth: code.implicitWidth + 12
            implicitHeight: code.implicitHeight + 4
            width: implicitWidth
            height: implicitHeight
            radius: 4
            color: "transparent"
            border.width: 0.8
            border.color: Tokens.withAlpha(Tokens.graphite, 0.6)
            Text {
                id: code
                anchors.centerIn: parent
                text: control.text
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: 11
                font.weight: Font.DemiBold
                color: Tokens.ink
            }
        }
    }
}
