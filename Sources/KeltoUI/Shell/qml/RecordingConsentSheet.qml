import QtQuick
import QtQuick.Controls
import KeltoUI

// The sheet before the very first recording: the notice, an example sentence, and the choice to
// record or not. Return confirms, Escape cancels; the owner decides what each does.
FocusScope {
    id: sheet
    signal confirm()
    signal cancel()
    width: 480
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 48
    focus: true
    Keys.onReturnPressed: sheet.confirm()
    Keys.onEnterPressed: sheet.confirm()
    Keys.onEscapePressed: sheet.cancel()

    Column {
        id: column
        x: 24; y: 24
        width: sheet.width - 48
        spacing: 18
        Text {
            text: qsTr("Vor der ersten Aufnahme")
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        RecordingConsentText { objectName: "consentText"; width: parent.width }
        Text {
            width: parent.width
            text: qsTr("Diesen Hinweis findest du jederzeit wieder in den Einstellungen.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 11
            color: Tokens.graphite
        }
        Row {
            anchors.right: parent.right
            spacing: 10
            OutlineButton {
                objectName: "consentCancel"
                text: qsTr("Abbrechen")
                Accessible.role: Accessible.Button
                onClicked: sheet.cancel()
            }
            InkButton {
                objectName: "consentConfirm"
                text: qsTr("Verstanden, aufnehmen")
                Accessible.role: Accessible.Button
                onClicked: sheet.confirm()
            }
        }
    }
}
