import QtQuick
import KeltoUI
import Veskara

// The relay's AI model over the transcription settings' list and stored choice; the list is
// fetched again each time the AI pane shows the section.
ZenthModelSection {
    source: Services.settings ? Services.settings.zenthModelList : []
    // Read again when the list changes: the default follows the list.
    selected: Services.settings ? (Services.settings.zenthModelList, Services.settings.resolveZenthModel(Services.settings.zenthLLMModel)) : ""
    onPicked: modelId => Services.settings.zenthLLMModel = modelId
    Component.onCompleted: if (Services.settings) Services.settings.loadZenthModels()
}
