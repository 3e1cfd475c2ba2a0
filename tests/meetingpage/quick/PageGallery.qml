import QtQuick
import Veskara.MeetingPage

MeetingDetailView {
    width: 1000
    height: 640
    meetingId: library.meetingId(1)
    Component.onCompleted: page.transcriptVisible = true
}
