import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// Voice recognition in the transcription area: recognising known voices (asked for in both
// directions, switching off deletes the profiles) and the user's own voice. Reads and changes
// Services.voices only.
Column {
    id: section
    readonly property var voices: Services.voices
    property bool askOn: false
    property bool askOff: false

    width: parent ? parent.width : implicitWidth
    spacing: 18

    SettingsSection {
        header: qsTr("Stimmen wiedererkennen")
        SettingsRow {
            anchorId: "transcription.voices"
            KeltoSwitch {
                objectName: "voicesSwitch"
                width: parent.width
                text: qsTr("Bekannte Stimmen in neuen Meetings erkennen")
                checked: section.voices.enabled
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                // Shows the stored state; either direction asks first.
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.voices.enabled);
                    if (wanted) section.askOn = true;
                    else section.askOff = true;
                }
            }
        }
        SettingsRow {
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 12
                objectName: "voicesText"
                // Profiles left behind by a failed switching off are said, not hidden behind "Aus.".
                readonly property string problem: section.voices.switchOffProblem ?? ""
                color: problem.length > 0 && !section.voices.enabled ? Tokens.systemRed : Tokens.graphite
                text: section.voices.enabled
                      ? section.voices.profileCount + qsTr(" Stimmprofile auf diesem Computer. Ein Profil entsteht nur, wenn du beim Zuordnen bestätigst, dass die Person zugestimmt hat. Löschen kannst du es auf der Seite der Person.")
                      : problem.length > 0 ? problem
                      : qsTr("Aus. veskara_ merkt sich keine Stimmen, Vorschläge kommen nur aus Kalender und Anreden.")
            }
        }
    }

    SettingsSection {
        header: qsTr("Meine Stimme")
        SettingsRow {
            anchorId: "transcription.ownVoice"
            KeltoSwitch {
                objectName: "ownVoiceSwitch"
                width: parent.width
                text: qsTr("Meine Stimme hinterlegen")
                checked: section.voices.ownVoiceEnabled
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                onToggled: {
                    const wanted = checked;
                    checked = Qt.binding(() => section.voices.ownVoiceEnabled);
                    section.voices.ownVoiceEnabled = wanted;
                    if (wanted) section.voices.learnOwnVoice();
                    else section.voices.deleteOwnVoice();
                }
            }
        }
        SettingsRow {
            id: status
            readonly property string symbol: section.voices.learningOwnVoice ? "waveform"
                                           : section.voices.ownVoiceProblem.length > 0 ? "info.circle"
                                           : section.voices.ownVoiceMeetings !== null && section.voices.ownVoiceMeetings !== undefined ? "checkmark.circle"
                                           : ""
            visible: symbol.length > 0
            Row {
                spacing: 6
                Icon { name: status.symbol; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "ownVoiceStatus"
                    anchors.verticalCenter: parent.verticalCenter
                    textFormat: Text.PlainText
                    font.pixelSize: 12
                    color: Tokens.ink
                    text: section.voices.learningOwnVoice ? qsTr("Wird aus deinen letzten Online-Meetings gelernt …")
                          : section.voices.ownVoiceProblem.length > 0 ? section.voices.ownVoiceProblem
                          : qsTr("Hinterlegt, aus %1 Meeting(s)").arg(section.voices.ownVoiceMeetings)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        SettingsRow {
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
                text: qsTr("Vor Ort sitzen mehrere Personen am selben Mikrofon. Mit deiner Stimme findet veskara_ dich dort unter den Stimmen. Gelernt wird nur aus Online-Meetings, in denen das Mikrofon sicher du bist. Bleibt auf diesem Computer, ausschalten löscht sie.")
            }
        }
    }

    Dialog {
        objectName: "askOn"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 400
        visible: section.askOn
        title: qsTr("Stimmen wiedererkennen?")
        onClosed: section.askOn = false
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: qsTr("Ein Stimmprofil ist ein biometrisches Merkmal. veskara_ legt es nur für Personen an, die zugestimmt haben, und nur nach deiner Bestätigung. Es bleibt auf diesem Computer, wird nie synchronisiert oder hochgeladen und lässt sich je Person löschen.")
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Einschalten")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                Accessible.name: text
                onClicked: { section.voices.enabled = true; section.askOn = false; }
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                Accessible.name: text
                onClicked: section.askOn = false
            }
        }
    }
    Dialog {
        objectName: "askOff"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 400
        visible: section.askOff
        title: qsTr("Stimmen nicht mehr erkennen?")
        onClosed: section.askOff = false
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: qsTr("Alle %1 Stimmprofile werden von diesem Computer gelöscht. Zuordnungen in Meetings bleiben.").arg(section.voices.profileCount)
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Ausschalten und alle löschen")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                Accessible.name: text
                onClicked: { section.voices.switchOff(); section.askOff = false; }
            }
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                Accessible.name: text
                onClicked: section.askOff = false
            }
        }
    }
}
