import QtQuick
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The AI pane's last block, "Erweitert": the own AI-gateway key (shared with the sibling
// application) and where the transcript goes. Opens by itself when the pane is shown with a key.
Column {
    id: block
    width: parent ? parent.width : implicitWidth
    property bool showsAdvanced: false

    AIPaneState {
        id: paneState
        settings: Services.settings
    }
    Component.onCompleted: showsAdvanced = paneState.ownKey

    SettingsSection {
        SettingsRow {
            DisclosureRow {
                objectName: "advanced"
                width: parent.width
                title: qsTr("Erweitert")
                expanded: block.showsAdvanced
                onToggled: block.showsAdvanced = !block.showsAdvanced
            }
        }
        APIKeyField {
            objectName: "openRouterKey"
            visible: block.showsAdvanced
            title: "OpenRouter"
            account: "openrouter"
            companion: "tarnello"
            purpose: Companions.purpose("openrouter")
            onChanged: Services.settings.keysEdited()
        }
        SettingsRow {
            visible: block.showsAdvanced
            Text {
                objectName: "advancedText"
                width: parent.width
                text: paneState.advancedText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
    }
}
