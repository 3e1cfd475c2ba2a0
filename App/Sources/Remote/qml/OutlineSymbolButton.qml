import QtQuick
import KeltoUI

// An outline button labelled with a symbol and a text; `text` is also its accessible name.
OutlineButton {
    id: control
    property string symbol

    contentItem: Row {
        spacing: 6
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.symbol.length > 0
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
        }
    }
}
