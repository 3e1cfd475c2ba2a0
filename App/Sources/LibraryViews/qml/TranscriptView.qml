import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// The scrolling transcript of the running recording: the earlier part's lines of a continued
// meeting, the continuation marker, the final lines and the not yet final ones, read-only. Rows
// are built lazily; the list keeps the newest line in view until the reader scrolls away.
Item {
    id: view
    property string selfName
    readonly property alias model: lines
    readonly property alias list: list
    readonly property bool following: follow.following

    TranscriptViewModel {
        id: lines
        selfName: view.selfName
        onScrollKeyChanged: if (view.appeared) follow.grew()
    }
    property bool appeared: false
    Component.onCompleted: appeared = true

    LiveFollowState {
        id: follow
        lineCount: lines.lineCount
        userScrolling: list.moving || bar.pressed
        onScrollToEnd: durationMs => {
            scroll.stop();
            scroll.duration = durationMs;
            scroll.to = view.endY();
            scroll.start();
        }
    }
    function endY() {
        return Math.max(list.originY - list.topMargin,
                        list.originY + list.contentHeight + list.bottomMargin - list.height);
    }

    ListView {
        id: list
        objectName: "transcriptList"
        anchors.fill: parent
        model: lines
        spacing: 14
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        reuseItems: true
        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: ScrollBar.AsNeeded
            onPressedChanged: if (pressed) scroll.stop()
        }
        readonly property bool atBottom: follow.isAtBottom(contentY - originY, height, contentHeight,
                                                           topMargin + bottomMargin, follow.slack)
        onAtBottomChanged: follow.atBottomChanged(atBottom)
        onContentHeightChanged: if (follow.following) { scroll.stop(); positionViewAtEnd(); }
        onMovementStarted: scroll.stop()
        footer: Item { width: 1; height: 24 }

        delegate: Loader {
            required property bool marker
            required property real startMs
            required property string speakerName
            required property bool isSelf
            required property string text
            required property bool provisional
            required property string language
            x: 20
            width: ListView.view.width - 40
            sourceComponent: marker ? markerRow : segmentRow

            Component {
                id: segmentRow
                SegmentRow {
                    width: parent ? parent.width : 0
                    startMs: parent ? parent.startMs : 0
                    speakerName: parent ? parent.speakerName : ""
                    isSelf: parent ? parent.isSelf : false
                    text: parent ? parent.text : ""
                    provisional: parent ? parent.provisional : false
                    language: parent ? parent.language : ""
                }
            }
            Component {
                id: markerRow
                Item {
                    objectName: "continuationMarker"
                    width: parent ? parent.width : 0
                    height: markerText.implicitHeight
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(0, (parent.width - markerText.implicitWidth - 16) / 2)
                        height: 0.5
                        color: Tokens.line
                    }
                    Text {
                        id: markerText
                        anchors.centerIn: parent
                        text: parent && parent.parent ? parent.parent.text : ""
                        textFormat: Text.PlainText
                        font.family: Fonts.typewriterFamily
                        font.pixelSize: 11
                        color: Tokens.graphite
                    }
                    Rectangle {
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.right: parent.right
                        width: Math.max(0, (parent.width - markerText.implicitWidth - 16) / 2)
                        height: 0.5
                        color: Tokens.line
                    }
                }
            }
        }
    }

    NumberAnimation {
        id: scroll
        target: list
        property: "contentY"
        easing.type: Easing.OutQuad
    }

    LiveJumpButton {
        objectName: "jumpButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: 12
        newLines: follow.newLines
        onClicked: follow.jump()
        opacity: follow.following ? 0 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }

    Text {
        objectName: "emptyHint"
        anchors.top: parent.top
        x: 20
        width: parent.width - 40
        visible: lines.hint.length > 0
        text: lines.hint
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Tokens.graphite
    }
}
