import QtQuick
import Veskara.MeetingPage

// Stored meetings' pages: one after the recording (steps, speakers, start row), one with its
// summary, the first again with its transcript column and a failed separation, and that at the
// smallest window (960 wide, the sidebar taking 240); last a meeting without any transcript, whose
// speakers were never separated.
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
    MeetingDetailView {
        width: 720
        height: 420
        meetingId: library.meetingId(1)
        Component.onCompleted: page.transcriptVisible = true
    }
    MeetingDetailView {
        width: 1000
        height: 420
        meetingId: library.meetingId(3)
    }
}
