import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.LivePage

// The floating capsule: the recording row, the switch question below it, or the resume face, on
// a dark background in any appearance.
Item {
    id: root
    implicitWidth: background.width
    implicitHeight: background.height

    OverlayCapsuleState { id: capsule }

    Rectangle {
        id: background
        objectName: "capsuleBackground"
        readonly property bool question: capsule.face === "question"
        width: face.implicitWidth + (question ? 12 : 20)
        height: question ? face.implicitHeight + 12 : 34
        radius: question ? 17 : height / 2
        color: "black"
        Accessible.role: Accessible.Grouping
        Accessible.name: capsule.face === "resume" ? resume.title : qsTr("veskara nimmt auf")

        // Dragging the background moves the panel; the overlay keeps where it is dropped.
        DragHandler {
            target: null
            onActiveChanged: if (active) {
                if (typeof overlay !== "undefined") overlay.userMoveStarted();
                root.Window.window.startSystemMove();
            }
        }

        Item {
            id: face
            x: background.question ? 6 : 14
            y: 6
            implicitWidth: capsule.face === "resume" ? resume.implicitWidth
                           : background.question ? Math.max(recordingRow.implicitWidth, question.implicitWidth + 10)
                           : recordingRow.implicitWidth
            implicitHeight: background.question ? recordingRow.height + 8 + question.implicitHeight + 4 : 22

            ResumeCapsule {
                id: resume
                visible: capsule.face === "resume"
                onDark: true
                unsavedEnd: capsule.unsavedEnd
                height: 22
                onResume: capsule.resume()
            }
            Row {
                id: recordingRow
                objectName: "recordingRow"
                visible: capsule.face !== "resume"
                height: 22
                spacing: 10
                Rectangle { width: 6; height: 6; radius: 3; color: Tokens.ribbon; anchors.verticalCenter: parent.verticalCenter }
                RecordingWaveform {
                    anchors.verticalCenter: parent.verticalCenter
                    level: capsule.level
                    bars: 9
                    height: 14
                    barWidth: 2.5
                }
                Text {
                    objectName: "elapsed"
                    visible: capsule.showsElapsed
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsule.elapsed
                    font: Fonts.typewriter(13)
                    color: "white"
                }
                // Audio that is not saved, or a source that went away: said here too, short.
                Item {
                    objectName: "capsuleAlert"
                    visible: capsule.alert.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    implicitWidth: alertRow.implicitWidth
                    implicitHeight: 22
                    Accessible.role: Accessible.StaticText
                    Accessible.name: capsule.alertHelp
                    Row {
                        id: alertRow
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 4
                        Icon { anchors.verticalCenter: parent.verticalCenter; name: "warning"; size: 12; color: Tokens.systemRed }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: capsule.alert
                            textFormat: Text.PlainText
                            font.pixelSize: 12
                            font.weight: Font.DemiBold
                            color: Tokens.systemRed
                        }
                    }
                    HoverTip { text: capsule.alertHelp }
                }
                MicrophoneNoteView { capsule: capsule; anchors.verticalCenter: parent.verticalCenter }
                LanguageBadge {
                    visible: capsule.badge.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    onDark: true
                    text: capsule.badge
                    label: capsule.badgeLabel
                    help: capsule.badgeHelp
                    onToggle: capsule.toggleLanguage()
                }
                T.Button {
                    objectName: "noteButton"
                    width: 22
                    height: 22
                    anchors.verticalCenter: parent.verticalCenter
                    hoverEnabled: true
                    Accessible.name: qsTr("Notiz öffnen")
                    onClicked: capsule.showNote()
                    HoverTip { text: qsTr("Notiz öffnen") }
                    contentItem: Item { Icon { anchors.centerIn: parent; name: "edit"; size: 13; color: Qt.rgba(1, 1, 1, 0.8) } }
                }
                StopMarkButton {
                    objectName: "stopButton"
                    anchors.verticalCenter: parent.verticalCenter
                    size: 22
                    tip: qsTr("Aufnahme beenden")
                    onClicked: capsule.stop()
                }
            }
            SwitchMeetingQuestion {
                id: question
                visible: background.question
                x: 8
                y: recordingRow.height + 8
                appName: capsule.offer
                onDark: true
                onAccept: capsule.acceptSwitch()
                onDecline: capsule.declineSwitch()
            }
        }
    }
}
