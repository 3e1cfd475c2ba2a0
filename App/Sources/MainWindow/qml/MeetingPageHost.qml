import QtQuick
import Veskara
import Veskara.MeetingPage

// The page of the selected stored meeting: one page per meeting id, so a newly selected meeting
// never inherits the state of the one before.
Item {
    id: host
    readonly property string meetingId: Services.library.selectedMeeting

    Repeater {
        model: host.meetingId !== "" ? [host.meetingId] : []
        delegate: MeetingDetailView {
            width: host.width
            height: host.height
            meetingId: modelData
            onShowLivePage: Services.library.select("current")
        }
    }
}
