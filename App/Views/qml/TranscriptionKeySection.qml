import QtQuick
import KeltoUI
import Veskara

// The transcription pane's key of the speech service, shared with the sibling application.
SettingsSection {
    footer: qsTr("Der Schlüssel liegt nur im Schlüsselbund.")
    APIKeyField {
        objectName: "sonioxKey"
        title: "Soniox"
        account: "soniox"
        companion: "tarnello"
        purpose: Companions.purpose("soniox")
        onChanged: Services.settings.keysEdited()
    }
}
