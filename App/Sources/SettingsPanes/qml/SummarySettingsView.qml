import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara
import Veskara.SettingsPanes

// The AI pane above the relay's model section: the detail level of new summaries, the gateway model
// of the own key (chosen in the picker sheet), automatic summaries, the form of address in mails,
// and whether the own key or the relay answers. Refreshes the relay's model list when shown.
Column {
    id: pane
    width: parent ? parent.width : implicitWidth
    spacing: 18
    property bool choosingModel: false

    AIPaneState {
        id: paneState
        objectName: "aiState"
        settings: Services.settings
    }
    Component.onCompleted: Services.settings.loadZenthModels()

    SettingsSection {
        SettingsRow {
            anchorId: "ai.detail"
            PickerRow {
                objectName: "detailPicker"
                width: parent.width
                title: qsTr("Detailgrad")
                choices: paneState.detailChoices
                value: Services.settings.summaryDetail
                onPicked: value => Services.settings.summaryDetail = value
            }
        }
        SettingsRow {
            Text {
                width: parent.width
                text: qsTr("Standard für neue Zusammenfassungen. In jedem Meeting oben neben „Neu erzeugen“ änderbar. Kompakt bleibt auch bei langen Meetings in einer Minute lesbar.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
    }

    SettingsSection {
        SettingsRow {
            anchorId: "ai.model"
            label: qsTr("Modell")
            Row {
                spacing: 8
                Text {
                    objectName: "modelName"
                    anchors.verticalCenter: parent.verticalCenter
                    text: paneState.modelName
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.ink
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                    HoverTip { text: paneState.modelId }
                }
                RowButton {
                    objectName: "changeModel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Ändern …")
                    onClicked: pane.choosingModel = true
                }
            }
        }
        SettingsRow {
            anchorId: "ai.auto"
            KeltoSwitch {
                objectName: "summaryAuto"
                width: parent.width
                text: qsTr("Automatisch nach jedem Meeting")
                checked: Services.settings.summaryAfterMeeting
                Accessible.role: Accessible.CheckBox
                Accessible.name: text
                onToggled: Services.settings.summaryAfterMeeting = checked
            }
        }
        SettingsRow {
            anchorId: "ai.formal"
            PickerRow {
                objectName: "formalPicker"
                width: parent.width
                title: qsTr("Anrede beim Senden")
                choices: [{ value: false, title: qsTr("Du") }, { value: true, title: qsTr("Sie") }]
                value: Services.settings.mailFormal
                onPicked: value => Services.settings.mailFormal = value
            }
        }
        SettingsRow {
            label: qsTr("Zusammenfassung und Fragen, sofort")
            Text {
                objectName: "relayValue"
                text: paneState.relayValue
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Loader {
        objectName: "pickerLoader"
        active: pane.choosingModel
        sourceComponent: ModelPickerSheet {
            selected: Services.settings.summaryModel
            onChoose: id => Services.settings.summaryModel = id
            onClosed: pane.choosingModel = false
        }
    }
}
