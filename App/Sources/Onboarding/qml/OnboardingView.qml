import QtQuick
import QtQuick.Layouts
import QtQuick.Templates as T
import KeltoUI
import Veskara

// The first run: the consent step, then the user's own name. The application model says which
// step is due and moves on by itself once a step's answer is stored.
Item {
    id: root
    readonly property var model: Services.model
    readonly property string step: root.model.onboardingStep

    ColumnLayout {
        id: column
        objectName: "onboardingColumn"
        anchors.centerIn: parent
        width: Math.min(parent.width - 96, 540 - 96)
        spacing: 28

        Wordmark {
            size: 34
        }
        Loader {
            id: stepLoader
            Layout.fillWidth: true
            sourceComponent: root.step === "name" ? nameStep : consentStep
        }
    }

    Component {
        id: consentStep
        ColumnLayout {
            objectName: "consentStep"
            spacing: 18

            Text {
                Layout.fillWidth: true
                text: qsTr("Bevor du aufnimmst")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Fonts.typewriter(20)
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Repeater {
                model: [
                    {symbol: "person.2", text: qsTr("In vielen Ländern darfst du Gespräche nur aufnehmen, wenn alle zustimmen. Frag am Anfang jedes Meetings, ob alle einverstanden sind.")},
                    {symbol: "arrow.up.right", text: qsTr("Zur Transkription geht das Audio an den gewählten Anbieter. Wohin die Daten gehen, siehst du in den Einstellungen.")},
                    {symbol: "clock.arrow.circlepath", text: qsTr("Audio bleibt nur befristet auf diesem Computer. Transkript und Zusammenfassung bleiben erhalten.")}
                ]
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Item {
                        Layout.preferredWidth: 20
                        Layout.alignment: Qt.AlignTop
                        implicitHeight: 18
                        Icon {
                            anchors.centerIn: parent
                            name: modelData.symbol
                            size: 15
                            color: Tokens.graphite
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        lineHeightMode: Text.FixedHeight
                        lineHeight: 14 * 1.25 + 3
                        font.pixelSize: 14
                        color: Tokens.ink
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            InkCapsuleButton {
                objectName: "understood"
                Layout.topMargin: 8
                text: qsTr("Verstanden")
                Accessible.role: Accessible.Button
                onClicked: root.model.acknowledgeConsent()
            }
            // Return is the step's default action.
            Shortcut {
                sequences: ["Return", "Enter"]
                onActivated: root.model.acknowledgeConsent()
            }
        }
    }

    Component {
        id: nameStep
        ColumnLayout {
            id: nameColumn
            objectName: "nameStep"
            spacing: 14

            OnboardingNameStep { id: saver }
            function save() { saver.submit(nameField.text) }
            // The step's one field takes the keyboard: it was asked for by showing the step.
            Component.onCompleted: Qt.callLater(() => {
                TextInputGuard.allowFocus();
                nameField.forceActiveFocus();
            })

            Text {
                Layout.fillWidth: true
                text: qsTr("Wie heißt du?")
                textFormat: Text.PlainText
                font: Fonts.typewriter(20)
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                Layout.fillWidth: true
                text: qsTr("Dein Name steht im Transkript bei allem, was über dein Mikrofon gesprochen wird.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                color: Tokens.graphite
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            T.TextField {
                id: nameField
                objectName: "nameField"
                maximumLength: PasteBounds.line
                // Given the keyboard by the step itself, not by the window opening.
                property bool keepsFocus: true
                Layout.fillWidth: true
                topPadding: 8
                bottomPadding: 8
                implicitHeight: Math.ceil(contentHeight) + topPadding + bottomPadding
                font.pixelSize: 17
                color: Tokens.ink
                selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.35)
                selectedTextColor: Tokens.ink
                placeholderText: qsTr("Vor- und Nachname")
                placeholderTextColor: Tokens.graphite
                Accessible.role: Accessible.EditableText
                Accessible.name: qsTr("Vor- und Nachname")
                onTextEdited: saver.edited()
                onAccepted: nameColumn.save()
                // The template draws no prompt of its own.
                Text {
                    y: nameField.topPadding
                    visible: nameField.length === 0 && nameField.preeditText === ""
                    text: nameField.placeholderText
                    textFormat: Text.PlainText
                    font: nameField.font
                    color: nameField.placeholderTextColor
                    Accessible.ignored: true
                }
                background: Item {
                    Rectangle {
                        anchors.bottom: parent.bottom
                        width: parent.width
                        height: 1
                        color: Tokens.line
                    }
                }
            }
            Text {
                objectName: "nameProblem"
                visible: saver.problem !== ""
                Layout.fillWidth: true
                text: saver.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.systemRed
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            Item {
                Layout.topMargin: 8
                implicitWidth: next.implicitWidth
                implicitHeight: next.implicitHeight
                opacity: saver.isBlank(nameField.text) ? 0.4 : 1.0
                InkCapsuleButton {
                    id: next
                    objectName: "next"
                    text: qsTr("Weiter")
                    Accessible.role: Accessible.Button
                    onClicked: nameColumn.save()
                }
            }
        }
    }
}
