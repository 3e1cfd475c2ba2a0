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

    LaunchAtLoginToggle {
        objectName: "login"
        width: parent.width
        SettingsAnchor.id: "general.login"
    }
    PickerRow {
        objectName: "presence"
        width: parent.width
        title: qsTr("Anzeigen in")
        choices: basics.presenceChoices
        value: basics.presence
        onPicked: value => basics.choosePresence(value)
        SettingsAnchor.id: "general.presence"
    }
    SegmentedPicker {
        objectName: "appearance"
        visible: section.showsAppearance
        width: parent.width
        title: qsTr("Erscheinungsbild")
        choices: Tokens.appearanceChoices
        value: Tokens.appearance
        onPicked: value => Tokens.choose(value)
    }
    PickerRow {
        objectName: "language"
        width: parent.width
        title: qsTr("Sprache der App")
        choices: basics.languageChoices
        value: basics.language
        onPicked: value => basics.chooseLanguage(value)
        SettingsAnchor.id: "general.language"
    }
    Item {
        objectName: "restartRow"
        visible: basics.showsRestart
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
