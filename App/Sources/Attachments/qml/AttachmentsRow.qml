import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.Attachments

// The one-line strip of a stored meeting's documents: "Unterlagen", one button per attachment
// (click opens, right click offers "Im Dateimanager zeigen" and "Entfernen"), the reading
// spinner, the add button, then the sync problem or the last error.
Row {
    id: row
    property string meetingId
    readonly property alias model: items
    spacing: 6
    topPadding: 2
    bottomPadding: 2

    AttachmentsRowModel { id: items; meetingId: row.meetingId }

    Text {
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Unterlagen")
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
    }
    Repeater {
        model: items
        delegate: AbstractButton {
            id: item
            required property int index
            required property string fileName
            required property string symbol
            required property string help
            required property bool local
            required property bool loading
            objectName: "attachment-" + index
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: content.implicitWidth
            implicitHeight: content.implicitHeight
            hoverEnabled: true
            Accessible.role: Accessible.Button
            Accessible.name: fileName
            Accessible.description: help
            HoverTip { text: item.help }
            onClicked: items.open(index)
            contentItem: Row {
                id: content
                spacing: 4
                Icon { anchors.verticalCenter: parent.verticalCenter; name: item.symbol; size: 13; color: Tokens.ink }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, 220)
                    text: item.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: Tokens.ink
                }
                BusyIndicator {
                    visible: item.loading
                    running: visible
                    width: 12; height: 12
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            background: Item {}
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: menu.popup()
            }
            Menu {
                id: menu
                MenuItem {
                    text: qsTr("Im Dateimanager zeigen")
                    visible: item.local
                    height: visible ? implicitHeight : 0
                    onTriggered: items.reveal(item.index)
                }
                MenuItem {
                    text: qsTr("Entfernen")
                    palette.windowText: Tokens.systemRed
                    onTriggered: items.remove(item.index)
                }
            }
        }
    }
    BusyIndicator {
        objectName: "readingSpinner"
        visible: items.reading
        running: visible
        width: 12; height: 12
        anchors.verticalCenter: parent.verticalCenter
    }
    IconButton {
        objectName: "addAttachmentButton"
        anchors.verticalCenter: parent.verticalCenter
        symbol: "paperclip"
        size: 24
        text: qsTr("Datei anhängen")
        HoverTip { text: qsTr("Folien, PDFs oder Dokumente anhängen") }
        onClicked: items.choose()
    }
    Row {
        objectName: "problemLine"
        visible: items.problem.length > 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Icon { name: "info.circle"; size: 12; color: Tokens.graphite }
        Text {
            width: Math.min(implicitWidth, 360)
            text: items.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
    Row {
        objectName: "errorLine"
        visible: items.error.length > 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Icon { name: "info.circle"; size: 12; color: Tokens.graphite }
        Text {
            width: Math.min(implicitWidth, 360)
            text: items.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
}
