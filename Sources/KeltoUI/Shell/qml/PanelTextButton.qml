import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A plain button of the menu-bar panel: the label alone, graphite, callout size.
T.Button {
    id: control
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    padding: 2
    font.pixelSize: 13
    Accessible.name: text
    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Tokens.graphite
        opacity: control.down ? 0.6 : 1
        verticalAlignment: Text.AlignVCenter
    }
}
