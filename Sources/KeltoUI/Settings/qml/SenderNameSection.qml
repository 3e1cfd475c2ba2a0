import QtQuick
import KeltoUI

// The user's first and last name, with a note below. The caller keeps the names: it binds `first`
// and `last` and takes the edits from their change signals.
SettingsSection {
    id: section
    property string first
    property string last
    property string note

    SettingsRow {
        anchorId: "general.name"
        EditableValueRow {
            objectName: "first"
            width: parent.width
            title: qsTr("Vorname")
            prompt: qsTr("Vorname")
            value: section.first
            onSaved: text => section.first = text
        }
    }
    SettingsRow {
        EditableValueRow {
            objectName: "last"
            width: parent.width
            title: qsTr("Nachname (optional)")
            prompt: qsTr("Nachname")
            value: section.last
            onSaved: text => section.last = text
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
