import QtQuick
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The transcription pane's last block, "Erweitert": the own Soniox key (shared with the sibling
// application) and its data centre. Opens by itself each time the pane is shown with a key stored.
Column {
    id: block
    width: parent ? parent.width : implicitWidth
    property bool showsAdvanced: false

    TranscriptionPaneState {
        id: paneState
        settings: Services.settings
    }
    Component.onCompleted: showsAdvanced = paneState.ownKey
    // A search result inside the block opens it, so that the jump finds its row.
    Connections {
        target: SettingsHighlight
        function onAnchorChanged() {
            if (SettingsHighlight.anchor === "transcription.sonioxEU") block.showsAdvanced = true;
        }
    }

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
            objectName: "sonioxKey"
            visible: block.showsAdvanced
            title: "Soniox"
            account: "soniox"
            companion: "tarnello"
            purpose: Companions.purpose("soniox")
            onChanged: Services.settings.keysEdited()
        }
        SettingsRow {
            visible: block.showsAdvanced
            anchorId: "transcription.sonioxEU"
            KeltoSwitch {
                objectName: "sonioxEU"
                width: parent.width
                text: qsTr("Soniox im EU-Rechenzentrum")
                checked: Services.settings.sonioxEU
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                onToggled: Services.settings.sonioxEU = checked
            }
        }
        SettingsRow {
            visible: block.showsAdvanced
            Text {
                width: parent.width
                text: qsTr("Der Schlüssel liegt nur im Schlüsselbund.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
    }
}
