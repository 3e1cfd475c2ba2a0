import QtQuick
import QtQuick.Controls
import KeltoUI

// A vertical scroll view for text that keeps growing: it keeps the end in view until the reader
// scrolls away, then offers a jump button with the count of lines that arrived since.
Item {
    id: root
    property int growth
    property int lineCount
    property real buttonInset: 12
    property int sampleNewLines: -1
    default property alias content: column.data
    readonly property alias following: follow.following
    readonly property alias flickable: flick

    clip: true

    LiveFollowState {
        id: follow
        lineCount: root.lineCount
        sampleNewLines: root.sampleNewLines
        // Dragging the scroll bar is the reader's scrolling as much as dragging the text.
        userScrolling: flick.moving || bar.pressed
        onScrollToEnd: durationMs => {
            scroll.stop();
            scroll.duration = durationMs;
            scroll.to = root.endY();
            scroll.start();
        }
    }

    function endY() {
        return Math.max(flick.originY - flick.topMargin,
                        flick.originY + flick.contentHeight + flick.bottomMargin - flick.height);
    }

    // Growth counts from the first appearance on, not the values the view was created with.
    property bool appeared: false
    Component.onCompleted: appeared = true
    onGrowthChanged: if (appeared) follow.grew()

    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {
            id: bar
            policy: ScrollBar.AsNeeded
            onPressedChanged: if (pressed) scroll.stop() // the reader's hand wins here too
        }

        readonly property bool atBottom: follow.isAtBottom(contentY - originY, height, contentHeight,
                                                           topMargin + bottomMargin, follow.slack)
        onAtBottomChanged: follow.atBottomChanged(atBottom)
        // While following, growth (and a resize) keeps the end where it is on screen.
        function keepEnd() {
            if (!follow.following) return;
            if (scroll.running) { // a scroll under way aims at the new end
                scroll.stop();
                scroll.to = root.endY();
                scroll.start();
            } else {
                contentY = root.endY();
            }
        }
        onContentHeightChanged: keepEnd()
        // The reader's hand wins over a scroll under way.
        onMovementStarted: scroll.stop()
        onHeightChanged: keepEnd()
        Component.onCompleted: {
            contentY = follow.following ? root.endY() : originY;
            follow.atBottomChanged(atBottom);
        }

        Column {
            id: column
            width: flick.width
        }
    }

    NumberAnimation {
        id: scroll
        target: flick
        property: "contentY"
        easing.type: Easing.OutQuad
    }

    LiveJumpButton {
        id: jump
        objectName: "jumpButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.rightMargin: 16
        anchors.bottomMargin: root.buttonInset
        newLines: follow.newLines
        onClicked: follow.jump()
        opacity: follow.following ? 0 : 1
        scale: follow.following ? 0.6 : 1
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
        Behavior on scale { NumberAnimation { duration: 180; easing.type: Easing.OutQuad } }
    }
}
