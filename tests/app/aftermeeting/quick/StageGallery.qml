import QtQuick
import Veskara.MeetingPage

// Two stored meetings' pages: one after the recording (steps, speakers, start row), one with its
// summary.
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
}
