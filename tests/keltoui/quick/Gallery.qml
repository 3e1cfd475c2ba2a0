import QtQuick
import QtQuick.Controls
import KeltoUI

// Every shared control once on paper; the program renders it light and then dark.
Rectangle {
    id: gallery
    property var provider: ({ title: "Wolkenklang", symbol: "mic" })
    width: 460
    height: column.implicitHeight + 40
    color: Tokens.paper
    Column {
        id: column
        x: 20
        y: 20
        width: 420
        spacing: 14
        Wordmark { size: 34; isRecording: true }
        Row {
            spacing: 8
            RibbonButton { text: "Aufnehmen" }
            InkButton { text: "Anmelden" }
            OutlineButton { text: "Später" }
        }
        Row {
            spacing: 8
            InkCapsuleButton { text: "Entsperren" }
            IconButton { symbol: "pencil"; text: "Bearbeiten" }
            IconButton { symbol: "xmark"; text: "Löschen"; destructive: true }
            IconButton { symbol: "plus"; text: "Neu"; enabled: false }
            AddChip { text: "Tag" }
            Chip { contentItem: Text { text: "Chip"; color: Tokens.ink; font.pixelSize: 12 } }
        }
        KeltoSwitch { width: 300; text: "Meetings erkennen"; checked: true }
        KeltoSwitch { width: 300; text: "Beim Anmelden starten" }
        FlowLayout {
            width: 420
            spacing: 6
            Repeater {
                model: 10
                TagCapsule {
                    name: ["Kunde", "Intern", "Planung", "Review", "Team", "Sprint", "Einkauf", "Recht", "Acme", "Später"][index]
                    colorIndex: index
                    isSelected: index % 3 === 0
                    removable: index % 2 === 0
                }
            }
        }
        Row {
            spacing: 4
            Repeater { model: 8; TagSwatch { colorIndex: index } }
        }
        Rectangle {
            width: 80
            height: 28
            radius: 14
            color: Tokens.ribbonFill
            RecordingWaveform { anchors.centerIn: parent; height: 16; level: 0.8 }
        }
        Row {
            spacing: 8
            InfoChip { text: "Hinweis"; symbol: "info.circle"; explanation: "Erklärung" }
            InfoChip { text: "Achtung"; symbol: "exclamationmark.triangle"; warning: true; explanation: "Warnung" }
            SymbolPicker { symbol: "star"; groups: [] }
            LiveJumpButton { newLines: 3 }
        }
        Row {
            spacing: 10
            ModeTile {
                width: 200
                name: "Standard"
                symbol: "mic"
                detail: "Schreibt mit, wie gesprochen wird."
                isDefault: true
                recognition: gallery.provider
            }
            ModeTile {
                width: 200
                name: "Protokoll"
                recognition: gallery.provider
                llm: ({ title: "Sprachmodell", symbol: "star" })
            }
        }
        EditableValueRow { width: 420; title: "Name"; value: "Ada Lovelace"; prompt: "Dein Name" }
        EditableValueRow { width: 420; title: "Gerät"; prompt: "Name dieses Geräts" }
    }
}
