import QtQuick
import QtQuick.Controls
import KeltoUI

// The card before an upcoming meeting: what is next, with whom, their last meetings, open tasks
// and agreements, and the AI's three to five points on request. It shows what it is given and
// reports clicks; `pointsView` draws the written points (plain text unless the owner gives one).
Rectangle {
    id: card
    property string heading
    property string peopleLine
    property var lastMeetings: []   // {id, label}
    property var openTasks: []      // {line, overdue}
    property var agreements: []     // texts
    property bool digestOffered: false
    property bool writing: false
    property bool problem: false
    property string points
    property Component pointsView: Text {
        text: card.points
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Tokens.ink
    }
    signal open(string meetingId)
    signal close()
    signal digest()

    readonly property real naturalHeight: content.implicitHeight + 28
    implicitHeight: naturalHeight
    radius: 10
    color: Tokens.withAlpha(Tokens.graphite, 0.1)

    component SectionTitle: Text {
        textFormat: Text.PlainText
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: Tokens.graphite
    }

    Column {
        id: content
        x: 14; y: 14
        width: card.width - 28
        spacing: 10

        Item {
            width: parent.width
            height: head.implicitHeight
            Column {
                id: head
                width: parent.width - closeButton.width - 8
                spacing: 2
                Text {
                    text: qsTr("Als Nächstes")
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: Tokens.graphite
                }
                Text {
                    objectName: "briefingHeading"
                    width: parent.width
                    text: card.heading
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                    color: Tokens.ink
                }
                Text {
                    objectName: "briefingPeople"
                    width: parent.width
                    visible: text.length > 0
                    text: card.peopleLine
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
            }
            IconButton {
                id: closeButton
                objectName: "briefingClose"
                anchors.right: parent.right
                symbol: "xmark"
                size: 22
                text: qsTr("Ausblenden")
                onClicked: card.close()
            }
        }

        Loader {
            objectName: "briefingPoints"
            width: parent.width
            active: card.points.length > 0
            visible: active
            sourceComponent: card.pointsView
        }

        Column {
            visible: card.points.length === 0 && card.lastMeetings.length > 0
            width: parent.width
            spacing: 3
            SectionTitle { text: qsTr("Zuletzt") }
            Repeater {
                model: card.lastMeetings
                delegate: AbstractButton {
                    required property var modelData
                    required property int index
                    objectName: "lastMeeting-" + index
                    width: parent.width
                    implicitHeight: label.implicitHeight
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.label
                    onClicked: card.open(modelData.id)
                    contentItem: Text {
                        id: label
                        text: modelData.label
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font.pixelSize: 13
                        color: Tokens.ink
                    }
                    background: Item {}
                }
            }
        }
        Column {
            visible: card.points.length === 0 && card.openTasks.length > 0
            width: parent.width
            spacing: 3
            SectionTitle { text: qsTr("Offen") }
            Repeater {
                model: card.openTasks
                delegate: Text {
                    required property var modelData
                    required property int index
                    objectName: "openTask-" + index
                    width: parent.width
                    text: modelData.line
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: modelData.overdue ? Tokens.ribbon : Tokens.ink
                }
            }
        }
        Column {
            visible: card.points.length === 0 && card.agreements.length > 0
            width: parent.width
            spacing: 3
            SectionTitle { text: qsTr("Vereinbart") }
            Repeater {
                model: card.agreements
                delegate: Text {
                    required property string modelData
                    width: parent.width
                    text: modelData
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 13
                    color: Tokens.ink
                }
            }
        }

        Item {
            objectName: "digestRow"
            visible: card.digestOffered && card.points.length === 0
            width: parent.width
            height: visible ? digestButton.implicitHeight : 0
            Text {
                objectName: "digestProblem"
                anchors.verticalCenter: parent.verticalCenter
                visible: card.problem
                text: qsTr("Die Kurzfassung ließ sich nicht schreiben.")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Tokens.graphite
            }
            OutlineButton {
                id: digestButton
                objectName: "digestButton"
                anchors.right: parent.right
                enabled: !card.writing
                text: card.writing ? qsTr("Wird geschrieben …") : qsTr("In 30 Sekunden vorbereiten")
                Accessible.role: Accessible.Button
                HoverTip { text: qsTr("Drei bis fünf Punkte von der KI, nur aus diesen Angaben") }
                onClicked: card.digest()
            }
        }
    }
}
