import QtQuick
import KeltoUI

// A stand-in for the application's transcription pane: the speech service's key (stored), the AI
// gateway's key (none yet) and the dictionary's note about the sibling application.
Column {
    width: parent ? parent.width : 600
    spacing: 22

    SettingsSection {
        header: "Live-Transkription"
        APIKeyField {
            title: "Soniox"
            account: "soniox"
            companion: "tarnello"
            purpose: Companions.purpose("soniox")
        }
    }
    SettingsSection {
        header: "Zusammenfassung"
        APIKeyField {
            title: "OpenRouter"
            account: "openrouter"
            purpose: Companions.purpose("openrouter")
        }
    }
    SettingsSection {
        header: "Wörterbuch"
        SettingsRow {
            CompanionNote {
                width: parent.width
                companion: "tarnello"
                shared: "Begriffe und Füllwörter teilen veskara_ und tarnello. Was du hier änderst, gilt sofort in beiden Apps."
                missing: Companions.pitch("tarnello") + " Installiert nutzt es dieselben Begriffe und Füllwörter."
            }
        }
    }
}
