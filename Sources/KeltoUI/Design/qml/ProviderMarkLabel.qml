import QtQuick
import KeltoUI

// A provider's name with its logo or, without a logo, its symbol. `mark` is {title, logo, symbol}.
Row {
    id: root
    property var mark: ({ title: "" })
    property real size: 13
    property alias font: title.font
    property alias color: title.color
    readonly property bool hasLogo: !!mark.logo
    readonly property bool hasSymbol: !hasLogo && !!mark.symbol

    spacing: 6

    ProviderLogo {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.hasLogo && present
        name: root.hasLogo ? root.mark.logo : ""
        size: root.size
    }
    Item {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.hasSymbol
        width: root.size
        height: root.size
        Icon {
            anchors.centerIn: parent
            name: root.hasSymbol ? root.mark.symbol : ""
            size: root.size - 2
            color: title.color
        }
    }
    Text {
        id: title
        anchors.verticalCenter: parent.verticalCenter
        text: root.mark.title || ""
        textFormat: Text.PlainText
        maximumLineCount: 1
        elide: Text.ElideRight
        width: Math.min(implicitWidth, Math.max(0, (root.parent ? root.parent.width : implicitWidth) - x))
        font.pixelSize: 12
        color: Tokens.ink
    }
}
