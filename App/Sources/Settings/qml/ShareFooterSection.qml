import QtQuick
import KeltoUI
import Veskara

// The integrations pane's share footer: the one-line note at the end of what is shared or
// exported, switched here and read by every rendering when it renders.
SettingsSection {
    id: section
    header: qsTr("Teilen")
    footer: footerState.note

    ShareFooterState { id: footerState }

    SettingsRow {
        anchorId: "integrations.footer"
        KeltoSwitch {
            objectName: "footerSwitch"
            width: parent.width
            text: qsTr("Hinweis „Erstellt mit veskara_“ anhängen")
            checked: footerState.enabled
            onToggled: footerState.enabled = checked
        }
    }
}
