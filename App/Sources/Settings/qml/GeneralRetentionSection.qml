import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The general pane's retention rows: audio stays 1, 7 or 30 days; transcript and summary stay for
// good or a chosen period, and a period that clears meetings now asks first.
Column {
    id: section
    objectName: "retentionSection"
    readonly property alias confirmation: confirmDialog
    width: parent ? parent.width : implicitWidth
    spacing: 18

    GeneralRetentionState { id: retention }

    component Note: Text {
        width: parent.width
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    SettingsSection {
        SettingsRow {
            anchorId: "general.audio"
            label: qsTr("Audio aufbewahren")
            SegmentedPicker {
                objectName: "audioRetention"
                label: qsTr("Audio aufbewahren")
                options: retention.audioOptions.map(o => ({value: String(o.value), title: o.title}))
                value: String(retention.audioDays)
                onChosen: value => retention.chooseAudio(Number(value))
            }
        }
        SettingsRow {
            Note {
                text: qsTr("Danach werden die Audiodateien gelöscht. Transkript, Notizen und Zusammenfassung bleiben erhalten. Eine dauerhafte Aufbewahrung ist bewusst nicht vorgesehen.")
            }
        }
        SettingsRow {
            anchorId: "general.contentRetention"
            PickerRow {
                objectName: "contentRetention"
                width: parent.width
                title: qsTr("Transkript und Zusammenfassung")
                choices: retention.contentOptions
                value: retention.contentDays
                onPicked: value => retention.chooseContent(value)
            }
        }
        SettingsRow {
            Note {
                text: qsTr("Danach bleiben Titel, Datum, Teilnehmende, deine Notizen, Aufgaben und Entscheidungen; Transkript und Zusammenfassung werden gelöscht, auch auf deinen anderen Geräten. Je Projekt änderbar (Rechtsklick in der Seitenleiste).")
            }
        }
        SettingsRow {
            objectName: "retentionProblem"
            visible: retention.problem.length > 0
            Note {
                text: retention.problem
                color: Tokens.systemRed
                Accessible.role: Accessible.AlertMessage
            }
        }
        SettingsRow {
            objectName: "retentionMessage"
            visible: retention.message.length > 0
            Row {
                spacing: 6
                width: parent.width
                Icon {
                    name: "trash"
                    size: 13
                    color: Tokens.graphite
                    anchors.verticalCenter: parent.verticalCenter
                }
                Note {
                    width: parent.width - 19
                    text: retention.message
                }
            }
        }
    }

    Dialog {
        id: confirmDialog
        objectName: "confirmRetention"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        visible: retention.pendingCount > 0
        title: qsTr("Jetzt löschen?")
        onClosed: retention.cancel()
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: retention.confirmation
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        footer: DialogButtonBox {
            Button {
                objectName: "deleteNow"
                text: qsTr("Löschen")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                // It deletes: said in red.
                palette.buttonText: Tokens.systemRed
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: retention.confirm()
            }
            Button {
                objectName: "cancel"
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: retention.cancel()
            }
        }
    }
}
