import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.People

// The voice block of a person's page: the user's own voice, a hint while recognition is off, or
// another person's profile with "Anhören", "Stimme merken …" and "Löschen".
ColumnLayout {
    id: section
    property var library: null
    property var voices: undefined
    property string contactId
    property bool isSelf
    property string personName
    // The person is known (their history arrived), so the variant is decided.
    property bool active
    spacing: 8

    VoiceSectionState {
        id: voice
        library: section.library
        isSelf: section.isSelf
        personName: section.personName
        contactId: section.active ? section.contactId : ""
        Component.onCompleted: if (section.voices !== undefined) voice.voices = section.voices
    }

    SectionTitle {
        objectName: "voiceTitle"
        text: voice.title
    }
    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        Icon {
            name: "waveform"
            size: 14
            Layout.preferredWidth: 14
            Layout.preferredHeight: 14
            color: voice.labelOn ? Tokens.ink : Tokens.graphite
            opacity: voice.labelOn ? 1 : 0.55
        }
        Text {
            objectName: "voiceLabel"
            Layout.fillWidth: true
            text: voice.label
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: voice.labelOn ? Tokens.ink : Tokens.graphite
        }
        Button {
            objectName: "voiceSettings"
            visible: voice.variant === "off"
            text: qsTr("In den Einstellungen …")
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: voice.openSettings()
        }
        Button {
            objectName: "ownVoiceDelete"
            visible: voice.variant === "own" && voice.ownStored
            text: qsTr("Löschen")
            palette.buttonText: Tokens.systemRed
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: voice.deleteOwnVoice()
        }
        Button {
            id: ownLearn
            objectName: "ownVoiceLearn"
            visible: voice.variant === "own" && !voice.ownStored
            text: qsTr("Hinterlegen")
            Accessible.name: text
            Accessible.ignored: !visible
            ToolTip.visible: hovered
            ToolTip.text: qsTr("Vor Ort findet veskara_ dich mit deiner Stimme unter mehreren Personen am selben Mikrofon. Bleibt auf diesem Computer.")
            onClicked: voice.learnOwnVoice()
        }
        Button {
            objectName: "voicePlay"
            visible: voice.variant === "person" && voice.canPlay
            text: voice.playing ? qsTr("Stopp") : qsTr("Anhören")
            Accessible.name: text
            Accessible.ignored: !visible
            ToolTip.visible: hovered
            ToolTip.text: voice.playHelp
            onClicked: voice.togglePlay()
        }
        Button {
            objectName: "voiceLearn"
            visible: voice.profileAction === "learn"
            text: qsTr("Stimme merken …")
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: {
                voice.askConsent()
                consent.open()
            }
        }
        Button {
            objectName: "voiceDelete"
            visible: voice.profileAction === "delete"
            text: qsTr("Löschen")
            palette.buttonText: Tokens.systemRed
            Accessible.name: text
            Accessible.ignored: !visible
            onClicked: deleteConfirm.open()
        }
    }
    Text {
        objectName: "ownVoiceProblem"
        visible: voice.problem !== ""
        Layout.fillWidth: true
        text: voice.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: Tokens.graphite
        Accessible.ignored: !visible
    }

    Dialog {
        id: deleteConfirm
        objectName: "voiceDeleteDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 400
        title: qsTr("Stimmprofil löschen?")
        contentItem: Text {
            text: qsTr("veskara_ erkennt diese Stimme dann nicht mehr. Zuordnungen in Meetings bleiben.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmVoiceDelete"
                text: qsTr("Löschen")
                palette.buttonText: Tokens.systemRed
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: voice.deleteProfile()
            }
        }
    }
    Dialog {
        id: consent
        objectName: "voiceConsentDialog"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        title: voice.consentTitle
        contentItem: Text {
            text: qsTr("Ein Stimmprofil ist ein biometrisches Merkmal. Lege es nur an, wenn die Person zugestimmt hat. Es bleibt auf diesem Computer und lässt sich hier wieder löschen.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmVoiceLearn"
                text: qsTr("Ja, Stimme merken")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: voice.confirmLearn()
            }
        }
    }
}
