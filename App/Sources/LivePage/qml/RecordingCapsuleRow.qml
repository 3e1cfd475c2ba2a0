import QtQuick
import QtQuick.Templates as T
import KeltoUI
import Veskara.LivePage

// The start/stop capsule at the foot of the live page, with the language badge beside it.
Row {
    id: root
    spacing: 10
    RecordingCapsuleState { id: capsule }

    T.Button {
        id: button
        objectName: "recordingCapsule"
        enabled: capsule.enabled
        implicitWidth: content.implicitWidth + 36
        implicitHeight: 40
        hoverEnabled: true
        Accessible.name: capsule.label
        onClicked: capsule.click()
        HoverTip { text: capsule.tip }
        // Ink on paper, so that it stands out in both appearances (light on the dark page).
        background: Rectangle {
            radius: height / 2
            color: Tokens.withAlpha(Tokens.ink, button.down ? 0.85 : 1)
            FocusRing { shown: button.visualFocus }
        }
        contentItem: Item {
            Row {
                id: content
                anchors.centerIn: parent
                spacing: 10
                Icon { visible: capsule.phase === "idle"; name: "waveform"; color: Tokens.paper; size: 15; anchors.verticalCenter: parent.verticalCenter }
                RecordingWaveform {
                    visible: capsule.phase === "recording"
                    anchors.verticalCenter: parent.verticalCenter
                    level: capsule.level
                    bars: 9
                    height: 16
                    barWidth: 2.5
                    color: Tokens.paper
                }
                Text {
                    visible: capsule.phase === "recording"
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsule.elapsed
                    font: Fonts.typewriter(15)
                    color: Tokens.paper
                    // Read on its own: in the button's name it would change every second.
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Drawn only: the capsule itself is the stop button.
                StopMarkButton { visible: capsule.phase === "recording"; size: 20; enabled: false; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                Text {
                    objectName: "capsuleLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: capsule.label
                    font.pixelSize: 13
                    font.weight: Font.Medium
                    color: Tokens.paper
                }
            }
        }
    }
    LanguageBadge {
        visible: capsule.badge.length > 0
        anchors.verticalCenter: parent.verticalCenter
        onDark: false
        text: capsule.badge
        label: capsule.badgeLabel
        help: capsule.badgeHelp
        onToggle: capsule.toggleLanguage()
    }
}
