import QtQuick
import KeltoUI

// A failed user action: the red warning symbol and the failure's text, after a page's content.
// Nothing while `text` is empty.
Row {
    id: label
    property string text
    visible: text.length > 0
    spacing: 6

    Icon {
        name: "exclamationmark.triangle.fill"
        size: 13
        color: Tokens.systemRed
        anchors.verticalCenter: parent.verticalCenter
    }
    Text {
        objectName: "errorText"
        text: label.text
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.systemRed
        wrapMode: Text.Wrap
    }
}
