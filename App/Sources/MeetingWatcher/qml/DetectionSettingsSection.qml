import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara

// The setup pane's meeting detection: the mode, what detection does, and the applications the
// user told it to ignore. Automatic recording is asked for first.
Column {
    id: section
    width: parent ? parent.width : implicitWidth
    spacing: 18

    DetectionSettingsState { id: detection }

    SettingsSection {
        SettingsRow {
            anchorId: "setup.detect"
            PickerRow {
                objectName: "detectionPicker"
                width: parent.width
                title: qsTr("Meetings erkennen")
                choices: detection.modes
                value: detection.mode
                onPicked: value => detection.choose(value)
            }
        }
        SettingsRow {
            Text {
                objectName: "detectionExplanation"
                width: parent.width
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.graphite
                text: qsTr("veskara_ erkennt ein Meeting, sobald Teams, Zoom, Meet im Browser oder eine andere Meeting-App das Mikrofon nutzt. Gibt die App das Mikrofon 10 Sekunden lang frei, endet die Aufnahme. Diktier-Apps lösen nichts aus.")
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        SettingsRow {
            objectName: "ignoredRow"
            visible: detection.ignoredApps.length > 0
            label: qsTr("Ignoriert")
            Column {
                spacing: 4
                Repeater {
                    model: detection.ignoredApps
                    delegate: Row {
                        required property string modelData
                        anchors.right: parent ? parent.right : undefined
                        spacing: 8
                        Text {
                            objectName: "ignoredApp"
                            anchors.verticalCenter: parent.verticalCenter
                            text: modelData
                            textFormat: Text.PlainText
                            font.pixelSize: 13
                            color: Tokens.ink
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Button {
                            objectName: "detectAgain"
                            text: qsTr("Wieder erkennen")
                            font.pixelSize: 12
                            Accessible.role: Accessible.Button
                            Accessible.name: text + ": " + modelData
                            onClicked: detection.detectAgain(modelData)
                        }
                    }
                }
            }
        }
    }

    Dialog {
        objectName: "confirmAutomatic"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 420
        visible: detection.confirmingAutomatic
        title: qsTr("Automatisch aufnehmen?")
        onClosed: detection.cancelAutomatic()
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: qsTr("In vielen Ländern darfst du Gespräche nur aufnehmen, wenn alle zustimmen. veskara_ startet dann bei jedem erkannten Meeting selbst; die Aufnahme-Kapsel oben zeigt es sofort, mit „Stopp“. Frag am Anfang jedes Meetings, ob alle einverstanden sind.")
        }
        footer: DialogButtonBox {
            Button {
                objectName: "switchOn"
                text: qsTr("Einschalten")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                Accessible.name: text
                onClicked: detection.confirmAutomatic()
            }
            Button {
                objectName: "cancel"
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
                Accessible.name: text
                onClicked: detection.cancelAutomatic()
            }
        }
    }
}
