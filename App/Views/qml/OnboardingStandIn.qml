import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KeltoUI
import Veskara

// The first-run steps until their own views exist: the notice is acknowledged, the own name given.
// The name step puts the cursor into its field; "Weiter" or Return with an empty field says what
// is missing instead of doing nothing.
Item {
    id: root
    readonly property var model: Services.model
    readonly property bool askingName: root.model.onboardingStep === "name"

    OnboardingNameStep {
        id: nameStep
    }

    // The step's one field takes the keyboard: it was asked for by showing the step.
    function focusName() {
        if (!root.askingName) return;
        TextInputGuard.allowFocus();
        nameField.forceActiveFocus();
    }
    onAskingNameChanged: Qt.callLater(root.focusName)
    Component.onCompleted: Qt.callLater(root.focusName)

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 80, 480)
        spacing: 14
        Wordmark {
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            Layout.fillWidth: true
            text: root.askingName
                  ? qsTr("Wie heißt du? Unter diesem Namen steht im Transkript, was du sagst.")
                  : qsTr("Aufgenommener Ton geht zur Transkription an den gewählten Anbieter.")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        T.TextField {
            id: nameField
            objectName: "nameField"
            // Given the keyboard by the step itself, not by the window opening.
            property bool keepsFocus: true
            visible: root.askingName
            Layout.fillWidth: true
            implicitHeight: 32
            leftPadding: 8
            rightPadding: 8
            font.pixelSize: 13
            color: Tokens.ink
            selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.35)
            selectedTextColor: Tokens.ink
            verticalAlignment: TextInput.AlignVCenter
            placeholderText: qsTr("Dein Name")
            placeholderTextColor: Tokens.graphite
            Accessible.name: qsTr("Dein Name")
            onTextEdited: nameStep.edited()
            onAccepted: nameStep.submit(text)
            // The template draws no prompt of its own.
            Text {
                x: nameField.leftPadding
                anchors.verticalCenter: parent.verticalCenter
                visible: nameField.length === 0 && nameField.preeditText === ""
                text: nameField.placeholderText
                textFormat: Text.PlainText
                font: nameField.font
                color: nameField.placeholderTextColor
                Accessible.ignored: true
            }
            background: Rectangle {
                radius: 6
                color: "transparent"
                border.color: nameStep.problem !== "" ? Tokens.systemRed
                            : nameField.activeFocus ? Tokens.ink : Tokens.line
            }
        }
        Text {
            objectName: "nameProblem"
            visible: root.askingName && nameStep.problem !== ""
            Layout.fillWidth: true
            text: nameStep.problem
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.systemRed
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        InkButton {
            Layout.alignment: Qt.AlignHCenter
            text: root.askingName ? qsTr("Weiter") : qsTr("Verstanden")
            onClicked: {
                if (root.askingName)
                    nameStep.submit(nameField.text)
                else
                    root.model.acknowledgeConsent()
            }
        }
    }
}
