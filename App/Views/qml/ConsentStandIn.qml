import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara

// The recording notice until its own sheet exists: everyone in the meeting should know it is
// recorded; confirming starts the recording, cancelling (or Escape) starts nothing.
Item {
    id: root
    readonly property var recorder: Services.recorder
    visible: root.recorder.consentNoticeShown
    function open() {}

    Shortcut {
        sequence: "Escape"
        enabled: root.visible
        onActivated: root.recorder.cancelConsent()
    }

    Rectangle {
        anchors.fill: parent
        color: Tokens.ink
        opacity: 0.25
        MouseArea { anchors.fill: parent }
    }
    Rectangle {
        anchors.centerIn: parent
        width: 420
        height: column.implicitHeight + 40
        radius: 12
        color: Tokens.paper
        border.color: Tokens.line
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 20
            spacing: 14
            Text {
                Layout.fillWidth: true
                text: qsTr("Sag den anderen im Meeting, dass du aufnimmst.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Tokens.ink
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                spacing: 10
                OutlineButton {
                    text: qsTr("Abbrechen")
                    onClicked: root.recorder.cancelConsent()
                }
                InkButton {
                    text: qsTr("Aufnehmen")
                    onClicked: root.recorder.confirmConsentAndStart()
                }
            }
        }
    }
}
