import QtQuick
import KeltoUI

// The basic rows of the general settings: launch at login, where the application shows itself,
// optionally the appearance, the interface language, and the restart offer after a language pick.
// `isBusy` (a recording runs) disables the restart.
SettingsSection {
    id: section
    property bool isBusy: false
    property bool showsAppearance: false

    AppBasicsState {
        id: basics
    }
    AppearanceSetting {
        id: appearance
    }

    SettingsRow {
        anchorId: "general.login"
        LaunchAtLoginToggle {
            objectName: "login"
            width: parent.width
        }
    }
    SettingsRow {
        anchorId: "general.presence"
        PickerRow {
            objectName: "presence"
            width: parent.width
            title: qsTr("Anzeigen in")
            choices: basics.presenceChoices
            value: basics.presence
            onPicked: value => basics.choosePresence(value)
        }
    }
    SettingsRow {
        visible: section.showsAppearance
        label: qsTr("Erscheinungsbild")
        SegmentedPicker {
            objectName: "appearance"
            label: qsTr("Erscheinungsbild")
            options: appearance.choices
            value: appearance.choice
            onChosen: choice => appearance.choose(choice)
        }
    }
    SettingsRow {
        anchorId: "general.language"
        PickerRow {
            objectName: "language"
            width: parent.width
            title: qsTr("Sprache der App")
            choices: basics.languageChoices
            value: basics.language
            onPicked: value => basics.chooseLanguage(value)
        }
    }
    SettingsRow {
        visible: basics.showsRestart
        Item {
            objectName: "restartRow"
            width: parent.width
            height: Math.max(restartText.implicitHeight, restartButton.implicitHeight)
            Text {
                id: restartText
                anchors.left: parent.left
                anchors.right: restartButton.left
                anchors.rightMargin: 12
                anchors.verticalCenter: parent.verticalCenter
                text: basics.restartText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
            OutlineButton {
                id: restartButton
                objectName: "restart"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Jetzt neu starten")
                enabled: !section.isBusy
                opacity: enabled ? 1 : 0.45
                onClicked: basics.relaunch()
            }
        }
    }
}
