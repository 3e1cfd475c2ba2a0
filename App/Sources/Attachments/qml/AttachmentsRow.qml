import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.Attachments

// The strip of a stored meeting's documents: "Unterlagen", one button per attachment (click
// opens, right click offers "Im Dateimanager zeigen" and "Entfernen"), the reading mark, the add
// button, then the sync problem or the last error. It wraps onto further lines, so that every
// control and message stays inside its width at any count.
Flow {
    id: row
    property string meetingId
    readonly property alias model: items
    // The widest a message may be: the whole line less its symbol.
    readonly property real messageWidth: Math.max(0, row.width - row.leftPadding - row.rightPadding - 16)
    spacing: 6
    topPadding: 2
    bottomPadding: 2

    AttachmentsRowModel { id: items; meetingId: row.meetingId }

    Text {
        height: 24
        verticalAlignment: Text.AlignVCenter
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
            implicitWidth: content.implicitWidth
            implicitHeight: 24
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
                    width: Math.min(implicitWidth, 220, row.messageWidth)
                    text: item.fileName
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font.pixelSize: 12
                    color: Tokens.ink
                }
                ReadingMark {
                    visible: item.loading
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
    ReadingMark {
        objectName: "readingSpinner"
        visible: items.reading
        height: 24
    }
    IconButton {
        objectName: "addAttachmentButton"
        symbol: "paperclip"
        size: 24
        text: qsTr("Datei anhängen")
        HoverTip { text: qsTr("Folien, PDFs oder Dokumente anhängen") }
        onClicked: items.choose()
    }
    Row {
        objectName: "problemLine"
        visible: items.problem.length > 0
        spacing: 4
        Icon { name: "info.circle"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, 360, row.messageWidth)
            text: items.problem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        objectName: "errorLine"
        visible: items.error.length > 0
        spacing: 4
        Icon { name: "info.circle"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
        Text {
            width: Math.min(implicitWidth, 360, row.messageWidth)
            text: items.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
