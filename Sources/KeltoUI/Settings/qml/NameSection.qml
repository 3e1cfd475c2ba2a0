import QtQuick
import KeltoUI

// One name field with a note below; the caller keeps the name.
SettingsSection {
    id: section
    property string name
    property string note

    SettingsRow {
        anchorId: "general.name"
        EditableValueRow {
            objectName: "name"
            width: parent.width
            title: qsTr("Dein Name")
            prompt: qsTr("Vor- und Nachname")
            value: section.name
            onSaved: text => section.name = text
        }
    }
    SettingsRow {
        Text {
            objectName: "note"
            width: parent.width
            text: section.note
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
}
