import QtQuick
import KeltoUI

// A meeting in the sidebar: a click opens it (Shift and Ctrl select several), the right button
// opens its menu or, inside a selection of several, the selection's.
SidebarRow {
    id: meetingRow
    required property var sidebar
    required property string rowId

    draggable: true
    onDragStarted: meetingRow.sidebar.beginDrag("meeting", meetingRow.rowId)
    onActivated: (modifiers) => meetingRow.sidebar.view.clickMeeting(meetingRow.rowId, modifiers)
    onTagPicked: (tagId) => meetingRow.sidebar.view.openTag(tagId)
    onMenuRequested: meetingRow.sidebar.showMeetingMenu(meetingRow.rowId)
}
