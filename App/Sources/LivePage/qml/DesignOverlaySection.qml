import QtQuick
import KeltoUI
import Veskara.LivePage

// The design pane's capsule: shown at all, where, on which screen, and its look. A change moves
// or hides the capsule at once.
SettingsSection {
    id: section
    header: qsTr("Anzeige während der Aufnahme")

    OverlaySettingsState { id: overlay }
    Component.onCompleted: overlay.reload()

    SettingsRow {
        anchorId: "design.overlay"
        KeltoSwitch {
            objectName: "overlaySwitch"
            width: parent.width
            text: qsTr("Kleine Anzeige immer im Vordergrund")
            checked: overlay.enabled
            onToggled: overlay.enabled = checked
        }
    }
    SettingsRow {
        PickerRow {
            objectName: "overlayPosition"
            width: parent.width
            enabled: overlay.enabled
            title: qsTr("Position")
            choices: overlay.positions
            value: overlay.position
            onPicked: value => overlay.position = value
        }
    }
    SettingsRow {
        IndicatorScreenPicker {
            objectName: "overlayScreen"
            width: parent.width
            enabled: overlay.enabled
            storage: overlay.screen
            onStorageChanged: overlay.screen = storage
        }
    }
    SettingsRow {
        IndicatorLookPicker {
            objectName: "overlayLook"
            width: parent.width
            enabled: overlay.enabled
        }
    }
    SettingsRow {
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            text: qsTr("Zeigt Dauer, Notiz und Stopp, auch über Vollbild-Apps. Du kannst sie mit der Maus an eine eigene Stelle ziehen.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
