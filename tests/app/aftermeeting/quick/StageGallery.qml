import QtQuick
import Veskara.MeetingPage

// Stored meetings' pages: one after the recording (steps, speakers, start row), one with its
// summary, and the first again with its transcript column and a failed separation.
Column {
    MeetingDetailView {
        width: 1000
        height: 560
        meetingId: library.meetingId(1)
    }
    MeetingDetailView {
        width: 1000
        height: 330
        meetingId: library.meetingId(2)
    }
    MeetingDetailView {
        width: 1000
        height: 330
        meetingId: library.meetingId(1)
        Component.onCompleted: {
            library.setSeparation(1, "failed", "Soniox antwortet nicht. Versuch es später noch einmal.")
            page.transcriptVisible = true
        }
    }
}
