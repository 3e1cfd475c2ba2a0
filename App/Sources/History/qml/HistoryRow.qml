import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.History

// One meeting of the history: the day, the title, the detail line, the search snippet with its
// hits and the tags. The whole row, blank space included, opens the meeting.
T.AbstractButton {
    id: row
    required property string meetingId
    required property string day
    required property string title
    required property string detail
    required property bool hasSnippet
    required property var runs
    required property var tags
    required property bool isLastLoaded
    signal opened(string meetingId)

    objectName: "historyRow"
    implicitHeight: content.implicitHeight + 20
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + day + ", " + detail
    onClicked: row.opened(row.meetingId)

    contentItem: Item {
        Text {
            id: dayText
            objectName: "dayText"
            x: 0
            y: 10 + titleText.baselineOffset - baselineOffset
            width: 80
            text: row.day
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.typewriter(12)
            color: Tokens.graphite
        }
        Column {
            id: content
            x: 80 + 14
            y: 10
            width: row.width - x
            spacing: 4
            Text {
                id: titleText
                objectName: "titleText"
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                elide: Text.ElideRight
                font.pixelSize: 14
                color: Tokens.ink
            }
            Text {
                objectName: "detailText"
                width: parent.width
                text: row.detail
                textFormat: Text.PlainText
                maximumLineCount: 1
                elide: Text.ElideRight
                font: Fonts.typewriter(11)
                color: Tokens.graphite
            }
            SnippetText {
                objectName: "snippetText"
                visible: row.hasSnippet
                width: parent.width
                height: visible ? implicitHeight : 0
                runs: row.runs
                font.pixelSize: 13
                color: Tokens.withAlpha(Tokens.ink, 0.85)
                hitColor: Tokens.ink
                hitBackground: Tokens.withAlpha(Tokens.ribbon, 0.22)
                maximumLineCount: 2
            }
            Item {
                objectName: "tagBlock"
                visible: row.tags.length > 0
                width: parent.width
                height: visible ? tagFlow.implicitHeight + 2 : 0
                FlowLayout {
                    id: tagFlow
                    y: 2
                    width: parent.width
                    spacing: 6
                    Repeater {
                        model: row.tags
                        delegate: TagCapsule {
                            required property var modelData
                            name: modelData.name
                            colorIndex: modelData.colorIndex
                        }
                    }
                }
            }
        }
    }
    background: Item {
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: Tokens.line
        }
    }
}
