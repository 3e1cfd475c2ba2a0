import QtQuick
import KeltoUI

// The setup pane's consent notice: what the law asks before recording other people.
SettingsSection {
    header: qsTr("Einwilligung")
    anchorId: "setup.consent"

    SettingsRow {
        Text {
            objectName: "consentNotice"
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
            text: qsTr("In vielen Ländern darfst du Gespräche nur aufnehmen, wenn alle zustimmen. Frag am Anfang jedes Meetings, ob alle einverstanden sind.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
