import QtQuick
import KeltoUI

// One problem of the account: the text in ink after an orange "exclamationmark.circle", in the
// callout size. Nothing at all while `text` is empty. Given a width, the text wraps.
Item {
    id: line
    property string text

    visible: text.length > 0
    implicitWidth: icon.width + 6 + label.implicitWidth
    implicitHeight: visible ? Math.max(icon.height, label.implicitHeight) : 0

    Icon {
        id: icon
        y: Math.max(0, (label.lineHeightPixels - height) / 2)
        name: "exclamationmark.circle"
        size: 13
        color: Tokens.systemOrange
    }
    Text {
        id: label
        objectName: "problemText"
        readonly property real lineHeightPixels: fontMetrics.height
        x: icon.width + 6
        width: Math.max(0, line.width - x)
        text: line.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.ink
        FontMetrics {
            id: fontMetrics
            font: label.font
        }
    }
}
