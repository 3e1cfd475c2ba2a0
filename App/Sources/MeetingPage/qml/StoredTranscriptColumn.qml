import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews
import Veskara.MeetingPage
import Veskara.SpeakerAssignment

// The transcript column of a stored meeting: header, hidden-sentence note with "Wieder
// einblenden", and the stored lines. A click on a line's text edits it; the line menu hides it.
// A line a link asked for (veskara://meeting/…?t=) is centred and highlighted once the column
// shows, also when the request came before.
Item {
    id: column
    required property MeetingPage page
    readonly property StoredTranscript transcript: page.transcript
    property string highlighted

    function focusLine(segmentId) {
        const row = transcript.rowOf(segmentId)
        if (row < 0) return
        lines.positionViewAtIndex(row, ListView.Center)
        highlighted = segmentId
        highlightTimer.restart()
    }
    function takeFocus() {
        if (!column.visible) return
        const segmentId = page.takeTranscriptFocus()
        if (segmentId !== "") Qt.callLater(column.focusLine, segmentId)
    }
    Timer { id: highlightTimer; interval: 2500; onTriggered: column.highlighted = "" }
    Connections {
        target: column.page
        function onFocusRequested(segmentId) { Qt.callLater(column.focusLine, segmentId) }
        function onTranscriptFocusRequested() { column.takeFocus() }
    }
    Connections {
        target: column.transcript
        function onLinesChanged() { column.takeFocus() }
    }
    onVisibleChanged: takeFocus()
    Component.onCompleted: takeFocus()

    Column {
        id: head
        x: 20; y: 10
        width: parent.width - 40
        spacing: 12
        Text {
            text: qsTr("Transkript")
            textFormat: Text.PlainText
            font.family: Fonts.typewriterFamily
            font.pixelSize: 12
            color: Tokens.graphite
        }
        // The after-meeting speaker separation: running or failed with a retry.
        Row {
            objectName: "separationRunning"
            visible: column.page.separationKind === "running" && column.page.separationText.length > 0
            spacing: 8
            BusyIndicator { running: parent.visible; width: 14; height: 14; anchors.verticalCenter: parent.verticalCenter }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: column.page.separationText
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
        Column {
            objectName: "separationFailed"
            visible: column.page.separationKind === "failed" && column.page.separationText.length > 0
            width: parent.width
            spacing: 6
            Row {
                width: parent.width
                spacing: 6
                Icon { name: "exclamationmark.triangle.fill"; size: 13; color: Tokens.systemOrange }
                Text {
                    width: parent.width - 19
                    text: column.page.separationText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.ink
                }
            }
            Button {
                objectName: "retrySeparation"
                text: qsTr("Erneut versuchen")
                onClicked: column.page.retrySeparation()
            }
        }
        SpeakerBar { id: speakerBar; objectName: "speakerBar"; width: parent.width; meetingId: column.page.meetingId }
        Row {
            visible: column.transcript.hiddenCount > 0
            spacing: 6
            Text {
                objectName: "hiddenText"
                text: column.transcript.hiddenText
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Tokens.graphite
            }
            Text {
                objectName: "showHidden"
                text: qsTr("Wieder einblenden")
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.underline: true
                color: Tokens.graphite
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: column.page.showHiddenLines() }
            }
        }
        Text {
            visible: column.transcript.count === 0
            text: qsTr("Für dieses Meeting gibt es kein Transkript.")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }

    ListView {
        id: lines
        objectName: "transcriptLines"
        anchors { top: head.bottom; topMargin: 12; left: parent.left; right: parent.right; bottom: parent.bottom }
        visible: column.transcript.count > 0
        clip: true
        spacing: 14
        model: column.transcript
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AlwaysOn }
        footer: Item { height: 24 }
        delegate: Item {
            id: row
            required property string segmentId
            required property string speaker
            required property string text
            required property bool isSelf
            required property bool hasSpeaker
            required property real startMs
            required property string language
            required property var otherSpeakers
            required property string speakerId
            width: lines.width - 40 + 12
            x: 20 - 6
            implicitHeight: line.implicitHeight + 8

            Rectangle {
                anchors.fill: parent
                radius: 6
                color: Tokens.ribbon
                opacity: column.highlighted === row.segmentId ? 0.12 : 0
                Behavior on opacity { NumberAnimation { duration: 400; easing.type: Easing.OutQuad } }
            }
            SegmentRow {
                id: line
                x: 6; y: 4
                width: parent.width - 12
                startMs: row.startMs
                speakerName: row.speaker
                isSelf: row.isSelf
                text: row.text
                language: row.language
                otherSpeakers: row.otherSpeakers
                editAction: newText => column.page.editTranscriptLine(row.segmentId, newText)
                moveAction: speakerId => column.page.moveTranscriptLine(row.segmentId, speakerId)
                excludeAction: () => column.page.hideTranscriptLine(row.segmentId)
                correctAction: () => column.page.correctTermOf(row.text)
                // The speaker's name opens its person picker in the strip above.
                speakerTapAction: row.hasSpeaker ? (() => { speakerBar.picking = row.speakerId }) : null
            }
        }
    }
}
