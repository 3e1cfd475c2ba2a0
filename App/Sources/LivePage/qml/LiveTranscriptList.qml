import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LivePage

// The running meeting's transcript: final lines, then each track's words not yet final. Rows are
// made only near the visible area, so a meeting of hours scrolls as lightly as a short one; the
// list keeps its end in view until the reader scrolls away, then offers the jump back.
Item {
    id: root
    property var page
    readonly property var model: page ? page.transcript : null
    readonly property int lineCount: list.count
    readonly property string micPreview: model ? model.micPreview : ""
    readonly property string systemPreview: model ? model.systemPreview : ""
    // Why no more lines come; with lines there it stands below them, where the next would be.
    readonly property string reason: page ? page.liveReason : ""
    readonly property int growth: lineCount * 10000 + micPreview.length + systemPreview.length + reason.length
    clip: true

    LiveFollowState {
        id: follow
        lineCount: root.lineCount
        userScrolling: list.moving || bar.pressed
        // After the change that asked for it has settled, never inside it. Moving the content to its
        // end makes the list build only the rows that come into view, where positionViewAtEnd()
        // would lay out the end afresh.
        onScrollToEnd: Qt.callLater(root.toEnd)
    }
    onGrowthChanged: follow.grew()
    function toEnd() {
        list.contentY = Math.max(list.originY, list.originY + list.contentHeight - list.height);
    }

    ListView {
        id: list
        objectName: "transcriptList"
        anchors.fill: parent
        model: root.model
        spacing: 14
        reuseItems: true
        cacheBuffer: 600
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { id: bar; policy: ScrollBar.AsNeeded }
        Accessible.role: Accessible.List
        Accessible.name: qsTr("Live-Transkript")
        onAtYEndChanged: follow.atBottomChanged(atYEnd || contentHeight - contentY - height <= follow.slack)
        onContentYChanged: follow.atBottomChanged(contentHeight - contentY - height <= follow.slack)

        delegate: TranscriptRow {
            required property string track
            required property string speaker
            required property string text
            required property int startMs
            x: 20
            width: ListView.view.width - 40
            name: root.page ? root.page.speakerName(track, speaker) : ""
            time: root.page ? root.page.clock(startMs) : ""
            line: text
            own: track === "mic"
        }
        footer: Column {
            x: 20
            width: list.width - 40
            topPadding: 14
            spacing: 14
            TranscriptRow {
                visible: root.micPreview.length > 0
                width: parent.width
                name: root.page ? root.page.speakerName("mic", "") : ""
                line: root.micPreview
                own: true
                provisional: true
            }
            TranscriptRow {
                visible: root.systemPreview.length > 0
                width: parent.width
                name: root.page ? root.page.speakerName("system", "") : ""
                line: root.systemPreview
                provisional: true
            }
            Text {
                objectName: "transcriptReason"
                visible: !hintColumn.visible && root.reason.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: root.reason
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
                Accessible.ignored: !visible
            }
            PlainButton {
                objectName: "liveSettingsBelow"
                framed: false
                visible: !hintColumn.visible && (root.page ? root.page.liveUnavailable : false)
                text: qsTr("Einstellungen › Transkription")
                font.weight: Font.DemiBold
                Accessible.name: qsTr("Einstellungen für die Transkription öffnen")
                Accessible.ignored: !visible
                onClicked: ShellCommands.openSettingsArea("transcription")
            }
            Item { width: 1; height: 24 }
        }
    }

    Column {
        id: hintColumn
        visible: root.lineCount === 0 && root.micPreview.length === 0 && root.systemPreview.length === 0
        x: 20
        y: 10
        width: parent.width - 40
        spacing: 8
        Text {
            objectName: "transcriptHint"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: root.page ? root.page.transcriptHint : ""
            font.pixelSize: 13
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !hintColumn.visible
        }
        PlainButton {
            objectName: "liveSettings"
            framed: false
            visible: root.page ? root.page.liveUnavailable : false
            text: qsTr("Einstellungen › Transkription")
            font.weight: Font.DemiBold
            Accessible.name: qsTr("Einstellungen für die Transkription öffnen")
            Accessible.ignored: !visible || !hintColumn.visible
            onClicked: ShellCommands.openSettingsArea("transcription")
        }
    }

    // The newest final line, for screen readers to follow the meeting without moving there: its
    // name changes once per final line (never with the words not yet final), which assistive
    // tools hear as a name change of a static text. Qt 6.4 offers no announcement of its own.
    Item {
        objectName: "newestLine"
        width: 1
        height: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: root.lineCount > 0 && root.page ? qsTr("Neueste Zeile: ") + root.page.spokenLine(root.lineCount - 1) : ""
        Accessible.ignored: root.lineCount === 0
    }

    LiveJumpButton {
        objectName: "jumpButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        newLines: follow.newLines
        visible: !follow.following
        onClicked: { follow.jump(); root.toEnd(); }
    }
}
