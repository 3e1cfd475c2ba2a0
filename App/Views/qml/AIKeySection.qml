import QtQuick
import KeltoUI
import Veskara

// The AI pane's key of the AI gateway for summaries and titles, shared with the sibling application.
SettingsSection {
    APIKeyField {
        objectName: "openRouterKey"
        title: "OpenRouter"
        account: "openrouter"
        companion: "tarnello"
        purpose: Companions.purpose("openrouter")
        onChanged: Services.settings.keysEdited()
    }
}
