import QtQuick
import KeltoUI
import Veskara

// The status item's panel: the update offer, start and stop, and the way to the main window.
MenuBarPanelFrame {
    id: panel
    readonly property var recorder: Services.recorder
    isRecording: panel.recorder.phase === 2
    key: Services.hotKey.display
    keyHelp: qsTr("Globales Tastenkürzel")
    onOpenSettings: Services.windows.openSettings()

    UpdateBanner {
        width: parent.width
        compact: true
        updater: Services.updater
        visible: offered && !panel.isRecording
    }
    Column {
        width: parent.width
        spacing: 8
        InkCapsuleButton {
            objectName: "panelRecordButton"
            width: parent.width
            enabled: panel.recorder.phase === 0 || panel.recorder.phase === 2
            text: panel.isRecording ? qsTr("Stopp") : qsTr("Aufnahme starten")
            symbol: panel.isRecording ? "stop.fill" : "waveform"
            onClicked: panel.recorder.toggle()
        }
        PanelTextButton {
            objectName: "panelOpenButton"
            width: parent.width
            text: panel.isRecording ? qsTr("Notiz öffnen") : qsTr("veskara_ öffnen")
            onClicked: {
                Services.library.select("current")
                Services.windows.showMain()
            }
        }
    }
}
