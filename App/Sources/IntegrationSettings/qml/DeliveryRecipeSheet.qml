import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.IntegrationSettings

// The recipe of one use case through an automation service (560 × 520): the service picker, its
// steps, "Schließen" (Escape) and the button that asks for the matching target (Return). Texts in
// DeliveryRecipeState; the presenter closes the sheet when it sets the target up.
Popup {
    id: sheet
    readonly property string title: recipe.header
    readonly property alias recipeState: recipe
    signal setUp(string service)

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    // No taller than its window: the steps scroll instead of running past the edges.
    height: Math.min(520, parent.height - 16)
    padding: 0

    DeliveryRecipeState { id: recipe }

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle {
        color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
    }

    contentItem: FocusScope {
        focus: true
        Keys.onReturnPressed: sheet.setUp(recipe.service)
        Keys.onEnterPressed: sheet.setUp(recipe.service)

        Flickable {
            id: form
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: divider.top
            contentHeight: sections.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds

            Column {
                id: sections
                x: 20
                y: 20
                width: form.width - 40
                spacing: 18

                SettingsSection {
                    objectName: "recipeHeader"
                    header: recipe.header
                    SettingsRow {
                        SegmentedPicker {
                            objectName: "recipeServices"
                            label: qsTr("Dienst")
                            options: recipe.services
                            value: recipe.service
                            onChosen: value => recipe.service = value
                        }
                    }
                }
                SettingsSection {
                    objectName: "recipeSteps"
                    header: recipe.stepsHeader
                    Repeater {
                        model: recipe.steps
                        delegate: SettingsRow {
                            required property int index
                            required property string modelData
                            Row {
                                width: parent.width
                                spacing: 8
                                Text {
                                    text: (index + 1) + "."
                                    textFormat: Text.PlainText
                                    font.pixelSize: 12
                                    font.family: "monospace"
                                    color: Tokens.graphite
                                    Accessible.ignored: true
                                }
                                Text {
                                    objectName: "recipeStep"
                                    width: parent.width - 28
                                    text: modelData
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    font.pixelSize: 12
                                    color: Tokens.ink
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: (index + 1) + ". " + modelData
                                }
                            }
                        }
                    }
                }
            }
        }

        Rectangle {
            id: divider
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: bar.top
            height: 1
            color: Tokens.line
        }

        Row {
            id: bar
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 16
            spacing: 10
            OutlineButton {
                objectName: "recipeClose"
                text: qsTr("Schließen")
                Accessible.role: Accessible.Button
                onClicked: sheet.close()
            }
            InkButton {
                objectName: "recipeCreate"
                text: recipe.createTitle
                Accessible.role: Accessible.Button
                onClicked: sheet.setUp(recipe.service)
            }
        }
    }
}
