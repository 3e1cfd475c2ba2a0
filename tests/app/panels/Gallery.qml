import QtQuick
import KeltoUI
import Veskara.Attachments

// The panels for a person to look at: the briefing card, the first-recording sheet, the
// follow-up sheet, the attachments row with the drop overlay, and a cited chat answer.
Rectangle {
    id: root
    width: 1240
    height: 900
    color: Tokens.paper
    required property var mail
    required property string meetingId

    Column {
        x: 20; y: 20
        spacing: 20
        width: 560
        BriefingCard {
            width: 560
            heading: "Budgetrunde Q3 · 14:30"
            peopleLine: "mit Anna Berg, Ben Kraus und Cara Lenz"
            lastMeetings: [{ id: "1", label: "12.12.26 · Planung: Budget fürs Frühjahr steht, Messe offen" },
                           { id: "2", label: "05.12.26 · Meeting" }]
            openTasks: [{ line: "Anna Berg – Angebot an Atlas schicken – 17. Dez.", overdue: true },
                        { line: "Ben Kraus – Folien für den Vorstand – 22. Dez.", overdue: false },
                        { line: "Cara Lenz – Raum buchen", overdue: false }]
            agreements: ["Budget Q3 bei 40 000 €", "Messe nur mit Stand B"]
            digestOffered: true
            problem: true
        }
        BriefingCard {
            width: 560
            heading: "Budgetrunde Q3 · 14:30"
            peopleLine: "mit Anna Berg"
            points: "- Angebot an Atlas ist **überfällig** (Anna)\n- Budget Q3 steht bei 40 000 €"
        }
        Rectangle {
            width: 560; height: sheet.implicitHeight
            radius: 12
            color: Tokens.paper
            border.color: Tokens.line
            RecordingConsentSheet { id: sheet }
        }
    }
    Column {
        x: 620; y: 20
        spacing: 20
        Rectangle {
            width: 580; height: 360
            color: Tokens.paper
            border.color: Tokens.line
            AttachmentsRow { x: 10; y: 10; width: 560; meetingId: root.meetingId }
            AttachmentDropOverlay { anchors.centerIn: parent; anchors.verticalCenterOffset: 20 }
        }
        Rectangle {
            width: 580; height: 460
            color: Tokens.paper
            border.color: Tokens.line
            MeetingChatView {
                objectName: "chatView"
                anchors.fill: parent
                anchors.margins: 10
                scopeKind: "meeting"
                scopeId: root.meetingId
            }
        }
    }
    Rectangle {
        visible: root.mail !== null
        x: 20; y: 700
        width: 560; height: 0
    }
}
