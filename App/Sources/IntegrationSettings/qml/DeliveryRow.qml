import QtQuick
import KeltoUI

// One send: its heading, the target with the time, the state as symbol and text, and for a send
// that failed for good "Erneut senden". The texts come from DeliveryRow's rules.
Item {
    id: row
    property string title
    property string detail
    property string statusText
    property string symbol
    property bool failed
    signal retry

    implicitHeight: Math.max(label.implicitHeight, status.implicitHeight)

    Column {
        id: label
        anchors.left: parent.left
        anchors.right: status.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        Text {
            objectName: "deliveryTitle"
            width: parent.width
            text: row.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pixelSize: 13
            color: Tokens.ink
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: row.detail
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        id: status
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        width: Math.min(implicitWidth, row.width * 0.5)
        Row {
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: row.symbol
                size: 13
                color: row.failed ? Tokens.systemRed : Tokens.graphite
            }
            Text {
                objectName: "deliveryStatus"
                anchors.verticalCenter: parent.verticalCenter
                text: row.statusText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: row.failed ? Tokens.systemRed : Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        IconButton {
            objectName: "retryDelivery"
            visible: row.failed
            anchors.verticalCenter: parent.verticalCenter
            symbol: "arrow.clockwise"
            text: qsTr("Erneut senden")
            Accessible.name: qsTr("Erneut senden: %1").arg(row.title)
            Accessible.ignored: !visible
            onClicked: row.retry()
        }
    }
}
