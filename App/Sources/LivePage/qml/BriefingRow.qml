import QtQuick
import KeltoUI
import Veskara.MeetingPage
import Veskara.LivePage

// The next calendar event's brief, while nothing is recorded. The AI's points are model output:
// the Markdown view draws them, and only links into the library can be followed.
BriefingCard {
    id: root
    objectName: "briefingCard"
    // The brief; the live page holds it and makes the card when it first shows.
    required property BriefingRowState briefing
    visible: briefing.shown
    implicitWidth: visible ? 560 : 0
    implicitHeight: visible ? naturalHeight : 0
    heading: briefing.title + " · " + briefing.start
    peopleLine: briefing.peopleLine
    lastMeetings: briefing.lastMeetings
    openTasks: briefing.openTasks
    agreements: briefing.agreements
    digestOffered: briefing.digestOffered
    writing: briefing.writing
    problem: briefing.problem
    points: briefing.points
    pointsView: MarkdownView { compact: true; markdown: root.points }
    onOpen: (meetingId) => briefing.open(meetingId)
    onClose: briefing.close()
    onDigest: briefing.writeDigest()
}
