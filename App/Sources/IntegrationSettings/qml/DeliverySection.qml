import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.IntegrationSettings

// "Nach dem Meeting", "Eigener Ablauf" and "Letzte Sendungen" of the integrations area. Rules in
// DeliverySectionState; targets are edited in the target sheet, recipes shown in the recipe sheet.
Column {
    id: section
    readonly property alias sectionState: block
    readonly property alias targetSheet: sheet
    readonly property alias recipeSheet: recipe

    width: parent ? parent.width : implicitWidth
    spacing: 18

    DeliverySectionState {
        id: block
        onEditNewRequested: (kind, service, name) => section.editNew(kind, service, name)
    }

    function editNew(kind, service, name) {
        sheet.sheetState.openNew(kind, service, name);
        sheet.open();
    }
    function editStored(targetId) {
        if (sheet.sheetState.openStored(targetId)) sheet.open();
    }

    component Secondary: Text {
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.ignored: !visible
    }

    // What of a queue file over its bound the start could not keep.
    Secondary {
        objectName: "fileProblem"
        visible: block.fileProblem !== ""
        width: parent.width
        text: block.fileProblem
        color: Tokens.systemRed
        Accessible.role: Accessible.AlertMessage
    }

    SettingsSection {
        objectName: "afterMeeting"
        header: qsTr("Nach dem Meeting")
        footer: qsTr("Slack, Teams und Notion verbindet veskara_ direkt. Was noch nicht direkt geht, erreichst du über einen Automatisierungsdienst (Zapier, Make oder n8n) mit einem Ziel unter „Eigener Ablauf“. Die Anleitung zeigt die Schritte.")

        Repeater {
            model: block.useCases
            delegate: SettingsRow {
                id: caseRow
                required property string rowType
                required property string useCaseId
                required property string title
                required property string detail
                required property string symbol
                required property var kinds
                required property bool hasRecipe
                required property string targetId
                required property string name
                required property string summary
                required property bool enabled
                objectName: rowType === "useCase" ? "useCase_" + useCaseId : "nativeTarget_" + name

                Loader {
                    width: parent.width
                    sourceComponent: caseRow.rowType === "useCase" ? useCaseContent : targetContent
                }
                Component {
                    id: useCaseContent
                    Item {
                        implicitHeight: Math.max(caseLabel.implicitHeight, buttons.implicitHeight)
                        Row {
                            id: caseLabel
                            anchors.left: parent.left
                            anchors.right: buttons.left
                            anchors.rightMargin: 10
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 10
                            Icon {
                                anchors.verticalCenter: parent.verticalCenter
                                name: caseRow.symbol
                                size: 18
                                color: Tokens.graphite
                            }
                            Column {
                                width: parent.width - 28
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    width: parent.width
                                    text: caseRow.title
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    font.pixelSize: 13
                                    color: Tokens.ink
                                    Accessible.role: Accessible.StaticText
                                    Accessible.name: text
                                }
                                Secondary {
                                    objectName: "useCaseDetail"
                                    width: parent.width
                                    text: caseRow.detail
                                }
                            }
                        }
                        Row {
                            id: buttons
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 8
                            Repeater {
                                model: caseRow.kinds
                                delegate: RowButton {
                                    required property var modelData
                                    objectName: "connect_" + modelData.kind
                                    text: modelData.title
                                    Accessible.role: Accessible.Button
                                    onClicked: section.editNew(modelData.kind, "custom", modelData.name)
                                }
                            }
                            RowButton {
                                objectName: "recipe_" + caseRow.useCaseId
                                visible: caseRow.hasRecipe
                                text: qsTr("Anleitung")
                                Accessible.role: Accessible.Button
                                Accessible.ignored: !visible
                                HoverTip { text: qsTr("Schritt für Schritt mit Zapier, Make oder n8n") }
                                onClicked: {
                                    recipe.recipeState.useCase = caseRow.useCaseId;
                                    recipe.open();
                                }
                            }
                        }
                    }
                }
                Component {
                    id: targetContent
                    DeliveryTargetRow {
                        indent: 28
                        targetId: caseRow.targetId
                        name: caseRow.name
                        summary: caseRow.summary
                        on: caseRow.enabled
                        onToggled: on => block.setTargetEnabled(caseRow.targetId, on)
                        onEdit: section.editStored(caseRow.targetId)
                    }
                }
            }
        }
    }

    SettingsSection {
        objectName: "ownFlow"
        header: qsTr("Eigener Ablauf")
        footer: qsTr("Ein Webhook schickt jedes fertige Meeting an Zapier, Make oder n8n, von dort weiter an Jira, HubSpot, Salesforce und Tausende andere Tools. Was mitgeht, wählst du pro Ziel.")

        Repeater {
            model: block.webhooks
            delegate: SettingsRow {
                id: hookRow
                required property string targetId
                required property string name
                required property string summary
                required property bool enabled
                objectName: "webhookTarget_" + name
                DeliveryTargetRow {
                    width: parent.width
                    targetId: hookRow.targetId
                    name: hookRow.name
                    summary: hookRow.summary
                    on: hookRow.enabled
                    onToggled: on => block.setTargetEnabled(hookRow.targetId, on)
                    onEdit: section.editStored(hookRow.targetId)
                }
            }
        }

        SettingsRow {
            anchorId: "integrations.webhook"
            OutlineButton {
                id: addButton
                objectName: "addTarget"
                text: "+  " + qsTr("Ziel hinzufügen")
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: qsTr("Ziel hinzufügen")
                onClicked: addMenu.popup(addButton, 0, addButton.height)
                Menu {
                    id: addMenu
                    objectName: "addMenu"
                    Instantiator {
                        model: block.services
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "add_" + modelData.value
                            text: modelData.title
                            Accessible.role: Accessible.MenuItem
                            Accessible.name: modelData.title
                            onTriggered: section.editNew("webhook", modelData.value,
                                                         block.newTargetName("webhook", modelData.value))
                        }
                        onObjectAdded: (index, object) => addMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => addMenu.removeItem(object)
                    }
                }
            }
        }
    }

    SettingsSection {
        objectName: "recentSends"
        visible: block.recent.count > 0
        header: qsTr("Letzte Sendungen")

        Repeater {
            model: block.recent
            delegate: SettingsRow {
                id: sendRow
                required property string deliveryId
                required property string title
                required property string detail
                required property string statusText
                required property string symbol
                required property bool failed
                objectName: "recent_" + deliveryId
                DeliveryRow {
                    width: parent.width
                    title: sendRow.title
                    detail: sendRow.detail
                    statusText: sendRow.statusText
                    symbol: sendRow.symbol
                    failed: sendRow.failed
                    onRetry: block.retry(sendRow.deliveryId)
                }
            }
        }
    }

    DeliveryTargetSheet {
        id: sheet
        objectName: "targetSheet"
    }
    DeliveryRecipeSheet {
        id: recipe
        objectName: "recipeSheet"
        onSetUp: service => {
            recipe.close();
            block.setUp(recipe.recipeState.useCase, service);
        }
    }
}
