import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SpeakerAssignment

// The speaker strip at the head of a stored meeting's transcript: status and meeting kind, one
// chip per speaker (a click opens its picker), the re-separation row and the voice suggestions.
// `picking` is the speaker whose picker is open; the host may set it, e.g. from a transcript line.
Column {
    id: bar
    required property string meetingId
    property string picking
    readonly property SpeakerBarState state: barState

    SpeakerBarState { id: barState; meetingId: bar.meetingId }

    visible: barState.shown
    height: visible ? implicitHeight : 0
    spacing: 6

    Item {
        width: bar.width
        height: Math.max(status.implicitHeight, kind.implicitHeight)
        Text {
            id: status
            objectName: "speakerStatus"
            anchors.verticalCenter: parent.verticalCenter
            text: barState.status
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: barState.openCount === 0 ? Tokens.graphite : Tokens.ribbon
        }
        MeetingKindMenu {
            id: kind
            anchors { right: parent.right; verticalCenter: parent.verticalCenter }
            state: barState.kindMenu
        }
    }

    FlowLayout {
        objectName: "speakerChips"
        width: bar.width
        spacing: 6
        Repeater {
            model: barState
            delegate: Item {
                id: chip
                required property string speakerId
                required property string name
                required property int count
                required property bool open
                objectName: "chip-" + name
                implicitWidth: chipLabel.implicitWidth + 18
                implicitHeight: chipLabel.implicitHeight + 8
                Accessible.role: Accessible.ButtonDropDown
                Accessible.name: chip.name + " (" + chip.count + ")"
                Accessible.description: qsTr("Person zuordnen")
                Accessible.onPressAction: bar.picking = chip.speakerId

                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "transparent"
                    border.width: chip.open ? 1 : 0.5
                    border.color: chip.open ? Tokens.ribbon : Tokens.line
                }
                Row {
                    id: chipLabel
                    anchors.centerIn: parent
                    spacing: 4
                    Text { text: chip.name; textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.ink }
                    Text { text: String(chip.count); textFormat: Text.PlainText; font.pixelSize: 11; color: Tokens.graphite }
                }
                MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: bar.picking = chip.speakerId }

                Popup {
                    objectName: "pickerPopup"
                    // Read as the question the picker asks.
                    readonly property string title: pickerLoader.item ? pickerLoader.item.state.title : chip.name
                    y: chip.height + 4
                    width: 300
                    padding: 0
                    visible: bar.picking === chip.speakerId
                    focus: true
                    onOpened: if (pickerLoader.item) pickerLoader.item.takeKeyboard()
                    onClosed: if (bar.picking === chip.speakerId) bar.picking = ""
                    background: Rectangle { color: Tokens.paper; radius: 8; border.width: 0.5; border.color: Tokens.line }
                    contentItem: Loader {
                        id: pickerLoader
                        active: bar.picking === chip.speakerId
                        sourceComponent: SpeakerPicker {
                            meetingId: bar.meetingId
                            speakerId: chip.speakerId
                            onDone: bar.picking = ""
                        }
                    }
                }
            }
        }
    }

    ResplitRow { state: barState.resplit }

    VoiceRows { width: bar.width; state: barState.voiceRows }
}
