import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A row that opens an outside address in the desktop's browser: the title in ink, an arrow to the
// upper right in graphite; the address is its tooltip.
T.AbstractButton {
    id: link
    property string title
    property url url
    property real fontSize: 13

    implicitWidth: content.implicitWidth
    implicitHeight: Math.max(20, content.implicitHeight)
    hoverEnabled: true
    Accessible.role: Accessible.Link
    Accessible.name: title
    onClicked: Qt.openUrlExternally(url)
    HoverTip { text: link.url.toString() }

    contentItem: Item {
        Row {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            Text {
                id: titleText
                anchors.verticalCenter: parent.verticalCenter
                text: link.title
                textFormat: Text.PlainText
                font.pixelSize: link.fontSize
                color: Tokens.ink
            }
            Item {
                width: Math.max(8, content.width - titleText.implicitWidth - arrow.width)
                height: 1
            }
            Icon {
                id: arrow
                anchors.verticalCenter: parent.verticalCenter
                name: "arrow.up.right"
                size: 11
                color: Tokens.graphite
            }
        }
    }
}
