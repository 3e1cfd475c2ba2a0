import QtQuick
import Veskara.MeetingPage

// One stored meeting twice: its summary (a person mention, dates, a meeting link) with the
// transcript column showing a line a time link asked for, then its notes.
Column {
    MeetingDetailView {
        width: 1000
        height: 560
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
