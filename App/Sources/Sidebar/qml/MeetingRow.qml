import QtQuick
import QtQuick.Controls
import KeltoUI

// A meeting in the sidebar: a click opens it (Shift and Ctrl select several), the right button
// opens its menu or, inside a selection of several, the selection's. Files dropped on it are
// attached to the meeting.
SidebarRow {
    id: meetingRow
    required property var sidebar
    required property string rowId

    draggable: true
    dropHighlight: meetingRow.sidebar.view.fileTarget === meetingRow.rowId
    neutralHighlight: true
    onDragStarted: meetingRow.sidebar.beginDrag("meeting", meetingRow.rowId, meetingRow.title,
                                                 () => meetingRow.dragHeld)
    onActivated: (modifiers) => meetingRow.sidebar.view.clickMeeting(meetingRow.rowId, modifiers)
    onTagPicked: (tagId) => meetingRow.sidebar.view.openTag(tagId)
    onMenuRequested: meetingRow.sidebar.showMeetingMenu(meetingRow.rowId)

    AttachmentDrop {
        anchors.fill: parent
        view: meetingRow.sidebar.view
        meetingId: meetingRow.rowId
    }
    // Why files dropped here were not attached, at the row they were dropped on.
    ToolTip {
        objectName: "fileRefusal"
        visible: meetingRow.sidebar.view.fileRefusalMeeting === meetingRow.rowId
        text: meetingRow.sidebar.view.fileRefusal
        timeout: 12000
        y: meetingRow.height
        // The shared tooltip's look (white on black) wraps the text at this width.
        width: Math.min(implicitWidth, 320)
    }
}
