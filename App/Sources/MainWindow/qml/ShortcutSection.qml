import QtQuick
import KeltoUI
import Veskara

// The setup pane's global shortcut: shown, changed by pressing a new combination, or set back to
// the standard one; a combination another application holds is named in orange.
SettingsSection {
    id: section
    header: qsTr("Tastenkürzel")
    anchorId: "setup.shortcut"

    ShortcutRecorderState { id: recorder }
    // Listening ends with the recorder on screen: hidden, or its window losing the keyboard.
    onVisibleChanged: if (!visible) recorder.stop()
    Connections {
        target: section.Window.window
        function onActiveChanged() { if (!section.Window.window.active) recorder.stop() }
    }

    SettingsRow {
        label: qsTr("Tastenkürzel")
        Row {
            spacing: 8
            Text {
                objectName: "shortcutText"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(90, implicitWidth)
                horizontalAlignment: Text.AlignHCenter
                text: recorder.text
                textFormat: Text.PlainText
                font: Fonts.typewriter(13)
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Tastenkürzel") + " " + text
            }
            RowButton {
                objectName: "changeShortcut"
                anchors.verticalCenter: parent.verticalCenter
                text: recorder.listening ? qsTr("Abbrechen") : qsTr("Ändern")
                Accessible.role: Accessible.Button
                onClicked: recorder.toggle()
            }
            RowButton {
                objectName: "standardShortcut"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Standard")
                enabled: !recorder.isStandard
                Accessible.role: Accessible.Button
                onClicked: recorder.setStandard()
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
            text: qsTr("Startet die Aufnahme und zeigt die Notiz. Während einer Aufnahme holt es die Notiz nach vorn; ist sie schon vorn, stoppt es die Aufnahme.")
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    SettingsRow {
        objectName: "shortcutTaken"
        visible: recorder.registrationError.length > 0
        Row {
            width: parent.width
            spacing: 6
            Icon {
                name: "exclamationmark.triangle.fill"
                size: 13
                color: Tokens.systemOrange
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "shortcutTakenText"
                width: parent.width - 19
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.systemOrange
                text: recorder.registrationError
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
        }
    }
}
