import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The on-device recogniser's language code as a small framed button that switches it.
T.Button {
    id: control
    property bool onDark
    property string label
    property string help
    signal toggle()

    implicitWidth: Math.max(22, frame.implicitWidth)
    implicitHeight: Math.max(22, frame.implicitHeight)
    padding: 0
    hoverEnabled: true
    // The code shown first, then what it means.
    Accessible.name: control.text.length > 0 ? control.text + ", " + label : label
    onClicked: toggle()
    HoverTip { text: control.help }

    contentItem: Item {
        Rectangle {
            id: frame
            anchors.centerIn: parent
            implicitWidth: code.implicitWidth + (control.onDark ? 8 : 12)
            implicitHeight: code.implicitHeight + (control.onDark ? 2 : 4)
            width: implicitWidth
            height: implicitHeight
            radius: 4
            color: "transparent"
            border.width: 0.8
            border.color: control.onDark ? Qt.rgba(1, 1, 1, 0.5) : Tokens.withAlpha(Tokens.graphite, 0.6)
            Text {
                id: code
                anchors.centerIn: parent
                text: control.text
                textFormat: Text.PlainText
                font.family: "monospace"
                font.pixelSize: control.onDark ? 9 : 11
                font.weight: Font.DemiBold
                color: control.onDark ? Qt.rgba(1, 1, 1, 0.85) : Tokens.ink
            }
        }
    }
}
