import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.IntegrationSettings

// The sheet of one delivery target (560 × 640): service, name, address or token with the Notion
// check, the guide, what is sent, the signing secret, and test, remove, cancel and save. All state
// and texts in DeliveryTargetSheetState; nothing is stored before a save or a test.
Popup {
    id: sheet
    readonly property string title: target.isNew ? qsTr("Ziel hinzufügen") : target.name
    readonly property alias sheetState: target
    property bool advancedOpen: false

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 560
    // No taller than its window: the form scrolls instead of running past the edges.
    height: Math.min(640, parent.height - 16)
    padding: 0
    onAboutToShow: advancedOpen = false
    onClosed: confirm.close()

    DeliveryTargetSheetState { id: target }

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle {
        color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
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

    contentItem: FocusScope {
        focus: true
        Keys.onReturnPressed: if (target.canSave) sheet.saveAndClose()
        Keys.onEnterPressed: if (target.canSave) sheet.saveAndClose()

        Flickable {
            id: form
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: divider.top
            contentHeight: sections.implicitHeight + 40
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: SettingsScrollBar {}

            Column {
                id: sections
                x: 20
                y: 20
                width: form.width - 40
                spacing: 18

                SettingsSection {
                    objectName: "fields"
                    SettingsRow {
                        label: qsTr("Dienst")
                        visible: target.isWebhook
                        SegmentedPicker {
                            objectName: "servicePicker"
                            label: qsTr("Dienst")
                            options: target.services
                            value: target.service
                            onChosen: value => target.service = value
                        }
                    }
                    SettingsRow {
                        label: qsTr("Name")
                        SheetField {
                            objectName: "nameField"
                            width: 320
                            label: qsTr("Name")
                            text: target.name
                            onTextEdited: target.name = text
                        }
                    }
                    SettingsRow {
                        label: target.addressLabel
                        visible: !target.isNotion
                        SheetField {
                            objectName: "addressField"
                            width: 320
                            label: target.addressLabel
                            placeholderText: target.addressPlaceholder
                            text: target.url
                            inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                            onTextEdited: target.url = text
                        }
                    }
                    SettingsRow {
                        label: qsTr("Integrations-Token")
                        visible: target.isNotion
                        SheetField {
                            objectName: "tokenField"
                            readonly property string passwordName: label
                            width: 320
                            label: qsTr("Integrations-Token")
                            placeholderText: target.tokenPlaceholder
                            echoMode: TextInput.Password
                            text: target.token
                            onTextEdited: target.token = text
                        }
                    }
                    SettingsRow {
                        label: qsTr("Seite oder Datenbank")
                        visible: target.isNotion
                        SheetField {
                            objectName: "linkField"
                            width: 320
                            label: qsTr("Seite oder Datenbank")
                            placeholderText: qsTr("Link aus Notion")
                            text: target.url
                            onTextEdited: target.url = text
                        }
                    }
                    SettingsRow {
                        visible: target.isNotion
                        Item {
                            width: parent.width
                            height: Math.max(notionState.implicitHeight, checkButton.implicitHeight)
                            Row {
                                id: notionState
                                anchors.left: parent.left
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 6
                                Icon {
                                    visible: target.notionChecked
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: "checkmark.circle"
                                    size: 13
                                    color: Tokens.graphite
                                }
                                Secondary {
                                    objectName: "notionState"
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: target.notionText
                                }
                            }
                            RowButton {
                                id: checkButton
                                objectName: "checkNotion"
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: target.checking ? qsTr("Prüft …") : qsTr("Verbindung prüfen")
                                enabled: !target.checking && target.token.length > 0 && target.url.length > 0
                                Accessible.role: Accessible.Button
                                onClicked: target.checkNotion()
                            }
                        }
                    }
                    SettingsRow {
                        visible: target.problem.length > 0
                        Row {
                            width: parent.width
                            spacing: 6
                            Icon {
                                name: "exclamationmark.triangle"
                                size: 13
                                color: Tokens.systemRed
                            }
                            Text {
                                objectName: "problem"
                                width: parent.width - 20
                                text: target.problem
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                font.pixelSize: 12
                                color: Tokens.systemRed
                                Accessible.role: Accessible.AlertMessage
                                Accessible.name: text
                                Accessible.ignored: !parent.parent.visible
                            }
                        }
                    }
                    SheetSwitchRow {
                        objectName: "enabledSwitch"
                        text: qsTr("Nach jedem Meeting automatisch senden")
                        on: target.enabled
                        onToggled: on => target.enabled = on
                    }
                }

                SettingsSection {
                    objectName: "guide"
                    header: qsTr("So geht’s in %1").arg(target.guideTitle)
                    Repeater {
                        model: target.steps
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
                                    objectName: "step"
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
                    SettingsRow {
                        visible: target.isWebhook
                        RowButton {
                            objectName: "copySample"
                            text: qsTr("Beispiel kopieren")
                            Accessible.role: Accessible.Button
                            Accessible.ignored: !visible
                            HoverTip { text: qsTr("Ein Beispiel der gesendeten Daten (JSON) in die Zwischenablage") }
                            onClicked: target.copySample()
                        }
                    }
                }

                SettingsSection {
                    objectName: "contents"
                    header: qsTr("Was gesendet wird")
                    footer: target.sentText
                    SheetSwitchRow {
                        objectName: "transcriptSwitch"
                        visible: target.showTranscript
                        text: qsTr("Transkript mitsenden")
                        on: target.includeTranscript
                        onToggled: on => target.includeTranscript = on
                    }
                    SheetSwitchRow {
                        objectName: "notesSwitch"
                        text: qsTr("Notizen mitsenden")
                        on: target.includeNotes
                        onToggled: on => target.includeNotes = on
                    }
                    SheetSwitchRow {
                        objectName: "attachmentsSwitch"
                        text: qsTr("Anhänge als Download-Link mitsenden")
                        tip: qsTr("Die Dateien liegen dafür bis zu 7 Tage verschlüsselt in unserem Speicher in der EU, danach werden sie gelöscht.")
                        on: target.includeAttachments
                        onToggled: on => target.includeAttachments = on
                    }
                    SettingsRow {
                        label: qsTr("Vorlagen")
                        RowButton {
                            id: templateButton
                            objectName: "templateMenuButton"
                            text: target.templateLabel
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: qsTr("Vorlagen: ") + target.templateLabel
                            onClicked: templateMenu.popup(templateButton, 0, templateButton.height)
                            Menu {
                                id: templateMenu
                                Instantiator {
                                    model: target.templateItems
                                    delegate: MenuItem {
                                        required property string itemId
                                        required property string title
                                        required property bool ticked
                                        text: title
                                        icon.source: ticked ? Icons.source("checkmark", Tokens.ink) : ""
                                        Accessible.role: Accessible.MenuItem
                                        Accessible.name: title
                                        onTriggered: itemId.length > 0 ? target.toggleTemplate(itemId) : target.clearTemplates()
                                    }
                                    onObjectAdded: (index, object) => templateMenu.insertItem(index, object)
                                    onObjectRemoved: (index, object) => templateMenu.removeItem(object)
                                }
                            }
                        }
                    }
                    SettingsRow {
                        label: qsTr("Projekte")
                        RowButton {
                            id: scopeButton
                            objectName: "scopeMenuButton"
                            text: target.scopeLabel
                            Accessible.role: Accessible.ButtonMenu
                            Accessible.name: qsTr("Projekte: ") + target.scopeLabel
                            onClicked: scopeMenu.popup(scopeButton, 0, scopeButton.height)
                            Menu {
                                id: scopeMenu
                                Instantiator {
                                    model: target.scopeItems
                                    delegate: MenuItem {
                                        required property string itemId
                                        required property string title
                                        required property bool ticked
                                        text: title
                                        icon.source: ticked ? Icons.source("checkmark", Tokens.ink) : ""
                                        Accessible.role: Accessible.MenuItem
                                        Accessible.name: title
                                        onTriggered: itemId.length > 0 ? target.toggleScope(itemId) : target.clearScopes()
                                    }
                                    onObjectAdded: (index, object) => scopeMenu.insertItem(index, object)
                                    onObjectRemoved: (index, object) => scopeMenu.removeItem(object)
                                }
                            }
                        }
                    }
                    SheetSwitchRow {
                        text: qsTr("Zusammenfassung")
                        on: target.summary
                        onToggled: on => target.summary = on
                    }
                    SheetSwitchRow {
                        text: qsTr("Entscheidungen")
                        on: target.decisions
                        onToggled: on => target.decisions = on
                    }
                    SheetSwitchRow {
                        text: qsTr("Aufgaben")
                        on: target.tasks
                        onToggled: on => target.tasks = on
                    }
                    SheetSwitchRow {
                        text: qsTr("Offene Fragen")
                        on: target.openQuestions
                        onToggled: on => target.openQuestions = on
                    }
                }

                SettingsSection {
                    objectName: "advanced"
                    visible: target.showAdvanced
                    SettingsRow {
                        RowButton {
                            objectName: "advancedToggle"
                            // Read as expandable, expanded while the group is open.
                            readonly property bool disclosureOpen: sheet.advancedOpen
                            text: (sheet.advancedOpen ? "▾  " : "▸  ") + qsTr("Erweitert")
                            Accessible.role: Accessible.Button
                            Accessible.name: qsTr("Erweitert")
                            Accessible.ignored: !parent.parent.visible
                            onClicked: sheet.advancedOpen = !sheet.advancedOpen
                        }
                    }
                    SettingsRow {
                        visible: sheet.advancedOpen
                        label: qsTr("Signatur-Geheimnis")
                        Row {
                            spacing: 8
                            Text {
                                objectName: "secretShown"
                                anchors.verticalCenter: parent.verticalCenter
                                text: target.secretShown
                                textFormat: Text.PlainText
                                font.pixelSize: 12
                                font.family: "monospace"
                                color: Tokens.graphite
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                            IconButton {
                                objectName: "copySecret"
                                symbol: "doc.on.doc"
                                text: qsTr("Geheimnis kopieren")
                                onClicked: target.copySecret()
                            }
                            IconButton {
                                objectName: "renewSecret"
                                symbol: "arrow.clockwise"
                                text: qsTr("Neues Geheimnis erzeugen")
                                onClicked: target.renewSecret()
                            }
                        }
                    }
                    SettingsRow {
                        visible: sheet.advancedOpen
                        Secondary {
                            width: parent.width
                            text: qsTr("Jede Sendung trägt im Header Veskara-Signature eine HMAC-SHA256-Signatur mit diesem Geheimnis. Wer es kennt, kann prüfen, dass die Daten von deinem veskara_ kommen. Das Geheimnis liegt nur im Schlüsselbund.")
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

        Item {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: buttons.implicitHeight + 32

            Row {
                id: leading
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                OutlineButton {
                    objectName: "testButton"
                    anchors.verticalCenter: parent.verticalCenter
                    text: target.testing ? qsTr("Sendet …") : qsTr("Test senden")
                    enabled: !target.testing && target.canSave
                    opacity: enabled ? 1 : 0.45
                    Accessible.role: Accessible.Button
                    onClicked: target.test()
                }
                Row {
                    visible: target.hasTestResult
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 4
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: target.testResultSent ? "checkmark.circle" : "exclamationmark.triangle"
                        size: 13
                        color: target.testResultSent ? Tokens.graphite : Tokens.systemRed
                    }
                    Text {
                        objectName: "testResult"
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 190)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: target.testResultText
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: target.testResultSent ? Tokens.graphite : Tokens.systemRed
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                        Accessible.ignored: !parent.visible
                    }
                }
            }
            Row {
                id: buttons
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 10
                OutlineButton {
                    objectName: "removeButton"
                    visible: !target.isNew
                    text: qsTr("Entfernen")
                    textColor: Tokens.systemRed
                    Accessible.role: Accessible.Button
                    Accessible.ignored: !visible
                    onClicked: confirm.open()
                }
                OutlineButton {
                    objectName: "cancelButton"
                    text: qsTr("Abbrechen")
                    Accessible.role: Accessible.Button
                    onClicked: sheet.close()
                }
                InkButton {
                    objectName: "saveButton"
                    text: qsTr("Sichern")
                    enabled: target.canSave
                    opacity: enabled ? 1 : 0.45
                    Accessible.role: Accessible.Button
                    onClicked: sheet.saveAndClose()
                }
            }
        }
    }

    function saveAndClose() {
        if (!target.save()) return false;
        sheet.close();
        return true;
    }

    Popup {
        id: confirm
        objectName: "removeConfirmation"
        readonly property string title: target.removeTitle
        modal: true
        parent: Overlay.overlay
        anchors.centerIn: parent
        width: 380
        padding: 20
        closePolicy: Popup.CloseOnEscape
        background: Rectangle {
            color: Tokens.paper
            radius: 12
            border.width: 1
            border.color: Tokens.line
        }
        contentItem: Column {
            spacing: 12
            Text {
                objectName: "removeTitle"
                width: confirm.availableWidth
                text: target.removeTitle
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                font.weight: Font.DemiBold
                color: Tokens.ink
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Secondary {
                width: confirm.availableWidth
                text: target.removeMessage
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                OutlineButton {
                    objectName: "confirmCancel"
                    text: qsTr("Abbrechen")
                    Accessible.role: Accessible.Button
                    onClicked: confirm.close()
                }
                OutlineButton {
                    objectName: "confirmRemove"
                    text: qsTr("Entfernen")
                    textColor: Tokens.systemRed
                    Accessible.role: Accessible.Button
                    onClicked: {
                        target.remove();
                        confirm.close();
                        sheet.close();
                    }
                }
            }
        }
    }
}
