import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections

// The sections of a stored meeting's page for a person to look at: the participants row with its
// popover open, the tasks section (done, overdue, chips, a notes task, a line under the pointer
// with its date popover open) and the quality sheet.
Rectangle {
    id: gallery
    width: 1180
    height: 720
    color: Tokens.paper

    MeetingPage { id: page; meetingId: galleryMeeting }

    Column {
        x: 30; y: 24
        width: 560
        spacing: 22
        ParticipantsRow { id: participants; page: page }
        Item { width: 1; height: 150 }
        Rectangle { width: parent.width; height: 0.5; color: Tokens.line }
        MeetingTasksSection { id: tasks; width: parent.width; meetingId: galleryMeeting }
    }
    Item {
        x: 620; y: 30
        width: 540; height: 660
        MeetingQualitySheet { id: quality }
        MeetingQualityView { quality: quality; modal: false; dim: false; x: 10; y: 0 }
    }

    function show() {
        participants.row.adding = true
        participants.row.query = "a"
        quality.measure(galleryMeeting)
    }
}
