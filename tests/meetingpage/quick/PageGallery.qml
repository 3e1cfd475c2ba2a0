import QtQuick
import Veskara.MeetingPage

// One stored meeting twice: its summary with the transcript column, then its notes.
Column {
    MeetingDetailView {
        width: 1000
        height: 420
        meetingId: library.meetingId(1)
        Component.onCompleted: page.transcriptVisible = true
    }
    MeetingDetailView {
        width: 1000
        height: 260
        meetingId: library.meetingId(1)
        initialTab: "notes"
    }
}
