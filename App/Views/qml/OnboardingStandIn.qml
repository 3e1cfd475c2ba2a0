import QtQuick
import QtQuick.Layouts
import KeltoUI
import Veskara

// The first-run steps until their own views exist: the notice is acknowledged, the own name given.
Item {
    id: root
    readonly property var model: Services.model

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 480)
        spacing: 14
        Wordmark {
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            text: root.model.onboardingStep === "consent"
                  ? qsTr("Aufgenommener Ton geht zur Transkription an den gewählten Anbieter.")
                  : qsTr("Wie heißt du? Unter diesem Namen steht im Transkript, was du sagst.")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        Rectangle {
            visible: root.model.onboardingStep === "name"
            Layout.fillWidth: true
            implicitHeight: 32
            radius: 6
            color: "transparent"
            border.color: Tokens.line
            QuietTextField {
                id: nameField
                anchors.fill: parent
                anchors.margins: 6
                placeholder: qsTr("Dein Name")
                onEdited: (value) => text = value
                onSubmitted: if (text.trim() !== "") root.model.saveSelfName(text.trim())
            }
        }
        InkButton {
            Layout.alignment: Qt.AlignHCenter
            text: root.model.onboardingStep === "consent" ? qsTr("Verstanden") : qsTr("Weiter")
            onClicked: {
                if (root.model.onboardingStep === "consent")
                    root.model.acknowledgeConsent()
                else if (nameField.text.trim() !== "")
                    root.model.saveSelfName(nameField.text.trim())
            }
        }
    }
}
