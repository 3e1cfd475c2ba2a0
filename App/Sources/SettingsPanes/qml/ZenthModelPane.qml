import QtQuick
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The relay's AI model over the transcription settings' list and stored choice; the list is
// fetched again each time the AI pane shows the section. While an own OpenRouter key is stored the
// key answers: the section stays in view but cannot be used, and its footer says why.
ZenthModelSection {
    id: relay
    AIPaneState {
        id: paneState
        settings: Services.settings
    }
    enabled: !paneState.ownKey
    source: Services.settings ? Services.settings.zenthModelList : []
    // Read again when the list changes: the default follows the list.
    selected: Services.settings ? (Services.settings.zenthModelList, Services.settings.resolveZenthModel(Services.settings.zenthLLMModel)) : ""
    onPicked: modelId => Services.settings.zenthLLMModel = modelId
    Component.onCompleted: if (Services.settings) Services.settings.loadZenthModels()
    footerItem: Text {
        objectName: "relayFooter"
        text: paneState.relayFooter
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
