import QtQuick
import KeltoUI
import Veskara.MeetingNotes

// The notes document on the left, the transcript on the right, a draggable divider between them
// and a round handle that hides or shows the transcript. The host owns whether the transcript
// shows (`showsTranscript`, flipped through `toggle`) and keeps the stored width under the one
// setting both pages share (`storedWidth`, written back through `widthStored`); the split only
// clamps what it shows, so the stored value stays until the next drag.
Item {
    id: split
    property bool showsTranscript: true
    property bool hasToggle: true
    property real storedWidth: 300
    property alias documentData: documentSlot.data
    property alias transcriptData: transcriptSlot.data
    signal toggle()
    signal widthStored(real width)

    readonly property real maxWidth: SplitRules.maxWidth(width)
    readonly property real shownWidth: SplitRules.shownWidth(storedWidth, width)
    property real dragStart: -1

    Item {
        id: documentSlot
        objectName: "documentSlot"
        anchors { left: parent.left; top: parent.top; bottom: parent.bottom }
        width: Math.max(0, transcriptSlot.x - (split.showsTranscript ? divider.width : 0))
        clip: true
    }

    Item {
        id: divider
        objectName: "splitDivider"
        visible: split.showsTranscript
        x: transcriptSlot.x - width
        width: 9
        height: parent.height
        Accessible.role: Accessible.Separator
        Accessible.name: qsTr("Trennlinie zwischen Notizen und Transkript")
        Rectangle { anchors.horizontalCenter: parent.horizontalCenter; width: 0.5; height: parent.height; color: Tokens.line }
        MouseArea {
            objectName: "columnDivider"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.SplitHCursor
            onPressed: mouse => split.pressDivider(mapToGlobal(mouse.x, 0).x)
            onPositionChanged: mouse => { if (pressed) split.dragDivider(mapToGlobal(mouse.x, 0).x) }
            onReleased: split.releaseDivider()
            onCanceled: split.releaseDivider()
        }
    }

    // A divider drag: it starts after a point of movement, from the stored width (also when more
    // is stored than shown), and stores every step so the transcript follows the pointer.
    property real pressX: 0
    property bool moved: false
    function pressDivider(globalX) { pressX = globalX; moved = false }
    function dragDivider(globalX) {
        const translation = globalX - pressX
        if (!moved && Math.abs(translation) < 1) return
        moved = true
        if (dragStart < 0) dragStart = storedWidth
        widthStored(SplitRules.dragged(dragStart, translation, width))
    }
    function releaseDivider() { dragStart = -1 }

    Item {
        id: transcriptSlot
        objectName: "transcriptSlot"
        x: split.showsTranscript ? split.width - split.shownWidth : split.width
        width: split.shownWidth
        height: parent.height
        opacity: split.showsTranscript ? 1 : 0
        visible: opacity > 0
        clip: true
        Behavior on x { enabled: split.animating; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
        Behavior on opacity { enabled: split.animating; NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }
    }
    // Only the handle's flip animates; resizing the window or dragging follows at once.
    property bool animating: false
    Timer { id: settle; interval: 220; onTriggered: split.animating = false }

    Rectangle {
        id: handle
        objectName: "transcriptHandle"
        visible: split.hasToggle
        // Declared last, so it lies over the divider and both columns (its tip sets its z).
        width: 22; height: 22; radius: 11
        x: split.showsTranscript ? divider.x + divider.width / 2 - width / 2 : documentSlot.width - 6 - width
        y: (split.height - height) / 2
        color: Tokens.paper
        border.width: 1
        border.color: Tokens.line
        readonly property string label: split.showsTranscript ? qsTr("Transkript ausblenden") : qsTr("Transkript einblenden")
        Accessible.role: Accessible.Button
        Accessible.name: label
        Accessible.onPressAction: handle.flip()
        function flip() {
            split.animating = true
            settle.restart()
            split.toggle()
        }
        Icon {
            anchors.centerIn: parent
            name: split.showsTranscript ? "chevron.right" : "chevron.left"
            size: 10
            color: Tokens.graphite
        }
        HoverTip { text: split.showsTranscript ? qsTr("Transkript ausblenden (Strg+Alt+T)") : qsTr("Transkript einblenden (Strg+Alt+T)") }
        // A click flips the transcript; a drag that starts on the handle moves the divider.
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onPressed: mouse => split.pressDivider(mapToGlobal(mouse.x, 0).x)
            onPositionChanged: mouse => { if (pressed && split.showsTranscript) split.dragDivider(mapToGlobal(mouse.x, 0).x) }
            onReleased: { const dragged = split.moved; split.releaseDivider(); if (!dragged) handle.flip() }
            onCanceled: split.releaseDivider()
        }
    }
}
