import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A button without chrome: its content is the label; `tip` is its help text.
T.Button {
    id: control
    property string tip
    property color color: Tokens.ink
    property real size: 13
    property int weight: Font.Normal

    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 0
    hoverEnabled: true
    opacity: down ? 0.6 : 1
    Accessible.name: text
    HoverTip { text: control.tip; visible: control.tip.length > 0 }

    contentItem: Text {
        text: control.text
        color: control.color
        font.pixelSize: control.size
        font.weight: control.weight
        textFormat: Text.PlainText
    }
}
