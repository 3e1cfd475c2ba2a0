import QtQuick
import KeltoUI

// The head of the About pane: the wordmark, the version "<version> (<build>)" in the typewriter
// face (selectable), and the maker's website, imprint and privacy pages.
SettingsSection {
    id: section
    headerItem: Row {
        spacing: 8
        Wordmark { size: 15 }
    }

    SettingsRow {
        label: qsTr("Version")
        TextEdit {
            objectName: "version"
            readOnly: true
            Accessible.role: Accessible.StaticText
            Accessible.name: qsTr("Version") + " " + text
            selectByMouse: true
            text: AboutInfo.version
            textFormat: TextEdit.PlainText
            font: Fonts.typewriter(13)
            color: Tokens.graphite
            selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.35)
            selectedTextColor: Tokens.ink
        }
    }
    Repeater {
        model: LegalLinks.links()
        delegate: SettingsRow {
            required property var modelData
            ExternalLinkRow {
                width: parent.width
                title: modelData.title
                url: modelData.url
            }
        }
    }
}
