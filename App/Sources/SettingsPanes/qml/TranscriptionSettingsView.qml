import QtQuick
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The transcription pane down to the note on the maker's relay: the live engine and where its audio
// goes, speaker separation after the meeting, the on-device models while either engine runs on this
// computer, the voice profiles, and whether the own key or the relay is used. The recognition
// region follows (its own section), then the advanced block with the key.
Column {
    id: pane
    width: parent ? parent.width : implicitWidth
    spacing: 18

    readonly property alias paneState: paneState
    TranscriptionPaneState {
        id: paneState
        objectName: "transcriptionState"
        settings: Services.settings
    }
    // The region is asked for anew each time the pane is shown; its section fills in on the answer.
    Component.onCompleted: {
        const zenth = Services.zenth;
        if (zenth && typeof zenth.loadRegion === "function") zenth.loadRegion();
    }

    SettingsSection {
        header: qsTr("Live-Transkription")
        SettingsRow {
            anchorId: "transcription.live"
            PickerRow {
                objectName: "livePicker"
                width: parent.width
                title: qsTr("Anbieter")
                choices: paneState.liveChoices
                value: Services.settings.liveProvider
                onPicked: value => Services.settings.liveProvider = value
            }
        }
        SettingsRow {
            FlowLine {
                objectName: "liveDataFlow"
                width: parent.width
                symbol: "arrow.up.right.circle"
                text: paneState.liveDataFlow
            }
        }
        SettingsRow {
            visible: paneState.showsAppleLine
            FlowLine {
                objectName: "appleLine"
                width: parent.width
                symbol: "info.circle"
                text: paneState.appleLine
            }
        }
    }

    SettingsSection {
        header: qsTr("Sprechertrennung nach dem Meeting")
        SettingsRow {
            anchorId: "transcription.batch"
            PickerRow {
                objectName: "batchPicker"
                width: parent.width
                title: qsTr("Anbieter")
                choices: paneState.batchChoices
                value: Services.settings.batchProvider
                onPicked: value => Services.settings.batchProvider = value
            }
        }
        SettingsRow {
            anchorId: "transcription.batchAuto"
            KeltoSwitch {
                objectName: "batchAuto"
                width: parent.width
                text: qsTr("Automatisch nach jedem Meeting")
                checked: Services.settings.batchAfterMeeting
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                onToggled: Services.settings.batchAfterMeeting = checked
            }
        }
        SettingsRow {
            FlowLine {
                objectName: "batchLine"
                width: parent.width
                symbol: "arrow.up.right.circle"
                text: paneState.batchLine
            }
        }
    }

    // The on-device model rows: a new set each time they show, which reads the files on disk.
    Loader {
        objectName: "localModels"
        width: pane.width
        active: paneState.showsLocalRows
        visible: active
        source: "qrc:/qt/qml/Veskara/LocalModelSection.qml"
    }

    Loader {
        objectName: "voiceProfiles"
        width: pane.width
        source: "qrc:/qt/qml/Veskara/VoiceProfilesSection.qml"
    }

    SettingsSection {
        footer: qsTr("Mit tarnello. & veskara_ ZENTH brauchst du keine eigene Einrichtung: Live-Transkript und Sprechertrennung laufen über unseren Server in der EU, nichts wird gespeichert. Ist ein eigener Schlüssel eingetragen, nutzt veskara_ ihn. Bei Störungen wechselt veskara_ auf die lokale Erkennung.")
        SettingsRow {
            label: qsTr("Beste Erkennung, sofort")
            Text {
                objectName: "relayValue"
                text: paneState.relayValue
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
