import QtQuick
import QtQuick.Controls
import KeltoUI

// The follow-up mail: recipients, subject and body to edit, the AI's tone and structure with
// "Neu schreiben", copy and open in the mail program. `mail` is the sheet's state; `closed` asks
// the owner to close it.
FocusScope {
    id: sheet
    required property FollowUpMailSheetState mail
    property bool showsTone: false
    signal closed()
    width: 560
    implicitWidth: 560
    implicitHeight: column.implicitHeight + 40
    Keys.onEscapePressed: sheet.closed()
    // Return opens the mail program unless an editor takes it for a new line.
    Keys.onReturnPressed: if (!sheet.mail.writing) sheet.openMail()
    Keys.onEnterPressed: if (!sheet.mail.writing) sheet.openMail()
    Component.onCompleted: if (sheet.mail.canWrite) sheet.mail.rewrite()

    function openMail() {
        if (sheet.mail.openInMailProgram()) sheet.closed()
    }

    Column {
        id: column
        x: 20; y: 20
        width: sheet.width - 40
        spacing: 12

        Text {
            text: qsTr("Follow-up-Mail")
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Tokens.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Row {
            width: parent.width
            spacing: 8
            Text { text: qsTr("An"); textFormat: Text.PlainText; font.pixelSize: 13; color: Tokens.graphite }
            Text {
                objectName: "mailRecipients"
                width: parent.width - 40
                text: sheet.mail.hasRecipients ? sheet.mail.recipients : qsTr("Noch keine Adressen, im Mail-Programm ergänzen")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 13
                color: sheet.mail.hasRecipients ? Tokens.ink : Tokens.graphite
            }
        }
        TextField {
            objectName: "mailSubject"
            width: parent.width
            placeholderText: qsTr("Betreff")
            text: sheet.mail.subject
            color: Tokens.ink
            Accessible.role: Accessible.EditableText
            Accessible.name: qsTr("Betreff")
            onTextEdited: sheet.mail.subject = text
            onAccepted: if (!sheet.mail.writing) sheet.openMail()
        }
        Rectangle {
            width: parent.width
            height: 260
            radius: 8
            color: Tokens.withAlpha(Tokens.graphite, 0.08)
            ScrollView {
                anchors.fill: parent
                anchors.margins: 6
                TextArea {
                    id: bodyField
                    // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                    Keys.onTabPressed: event => bodyField.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: bodyField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    objectName: "mailBody"
                    enabled: !sheet.mail.writing
                    text: sheet.mail.body
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    background: null
                    font.pixelSize: 13
                    color: Tokens.ink
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Text der Mail")
                    onTextChanged: if (text !== sheet.mail.body) sheet.mail.body = text
                }
            }
            Row {
                objectName: "mailWriting"
                anchors.centerIn: parent
                visible: sheet.mail.writing
                spacing: 6
                BusyIndicator { running: parent.visible; width: 16; height: 16; anchors.verticalCenter: parent.verticalCenter }
                Text { text: qsTr("Wird geschrieben …"); textFormat: Text.PlainText; font.pixelSize: 13; color: Tokens.graphite }
            }
        }
        Column {
            visible: sheet.mail.canWrite
            width: parent.width
            spacing: 6
            // Opens and closes the tone's choices: in the Tab order, Space or Return toggles it, and
            // it reads as expandable, expanded while they show.
            Item {
                id: toneToggle
                objectName: "toneToggle"
                readonly property bool disclosureOpen: sheet.showsTone
                width: toneLabel.implicitWidth
                height: toneLabel.implicitHeight + 4
                activeFocusOnTab: true
                Keys.onSpacePressed: sheet.showsTone = !sheet.showsTone
                Keys.onReturnPressed: sheet.showsTone = !sheet.showsTone
                Keys.onEnterPressed: sheet.showsTone = !sheet.showsTone
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Ton und Aufbau")
                Accessible.focusable: true
                Accessible.onPressAction: sheet.showsTone = !sheet.showsTone
                Rectangle {
                    objectName: "focusRing"
                    x: -4
                    width: parent.width + 8
                    height: parent.height
                    radius: 4
                    color: "transparent"
                    border.width: toneToggle.activeFocus ? 2 : 0
                    border.color: ControlLook.focus
                }
                Text {
                    id: toneLabel
                    anchors.verticalCenter: parent.verticalCenter
                    text: (sheet.showsTone ? "▾ " : "▸ ") + qsTr("Ton und Aufbau")
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: Tokens.ink
                }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: sheet.showsTone = !sheet.showsTone
                }
            }
            Column {
                visible: sheet.showsTone
                width: parent.width
                spacing: 6
                topPadding: 6
                TextArea {
                    id: instructionField
                    // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                    Keys.onTabPressed: event => instructionField.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
                    Keys.onBacktabPressed: instructionField.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                    objectName: "mailInstruction"
                    width: parent.width
                    height: Math.max(60, implicitHeight)
                    padding: 6
                    text: sheet.mail.instruction
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    font.pixelSize: 12
                    color: Tokens.ink
                    background: Rectangle { radius: 6; color: Tokens.withAlpha(Tokens.graphite, 0.08) }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: qsTr("Ton und Aufbau")
                    onTextChanged: if (text !== sheet.mail.instruction) sheet.mail.instruction = text
                }
                Item {
                    width: parent.width
                    height: rewriteButton.implicitHeight
                    // A link-like button: in the Tab order, Space or Return restores as a click does.
                    Text {
                        id: restoreInstruction
                        objectName: "restoreInstruction"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: sheet.mail.instruction !== sheet.mail.defaultInstruction
                        text: qsTr("Vorschlag wiederherstellen")
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        color: Tokens.ribbon
                        activeFocusOnTab: true
                        Keys.onSpacePressed: restore()
                        Keys.onReturnPressed: restore()
                        Keys.onEnterPressed: restore()
                        // It hides once restored: the keyboard goes on in the instruction.
                        function restore() {
                            const hadFocus = activeFocus
                            sheet.mail.instruction = sheet.mail.defaultInstruction
                            if (hadFocus) instructionField.forceActiveFocus(Qt.TabFocusReason)
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: text
                        Accessible.focusable: true
                        Accessible.ignored: !visible
                        Accessible.onPressAction: restore()
                        Rectangle {
                            objectName: "focusRing"
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 3
                            color: "transparent"
                            border.width: restoreInstruction.activeFocus ? 2 : 0
                            border.color: ControlLook.focus
                        }
                        MouseArea {
                            anchors.fill: parent
                            cursorShape: Qt.PointingHandCursor
                            onClicked: sheet.mail.instruction = sheet.mail.defaultInstruction
                        }
                    }
                    OutlineButton {
                        id: rewriteButton
                        objectName: "rewriteButton"
                        anchors.right: parent.right
                        enabled: !sheet.mail.writing
                        text: qsTr("Neu schreiben")
                        Accessible.role: Accessible.Button
                        onClicked: sheet.mail.rewrite()
                    }
                }
            }
        }
        Row {
            objectName: "mailProblem"
            visible: sheet.mail.problem.length > 0 || sheet.mail.openProblem.length > 0
            spacing: 6
            Icon { name: "exclamationmark.triangle"; size: 12; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
            Text {
                width: column.width - 20
                text: sheet.mail.openProblem.length > 0 ? sheet.mail.openProblem : sheet.mail.problem
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
        Item {
            width: parent.width
            height: openButton.implicitHeight
            OutlineButton {
                objectName: "mailClose"
                text: qsTr("Schließen")
                Accessible.role: Accessible.Button
                onClicked: sheet.closed()
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                OutlineButton {
                    objectName: "mailCopy"
                    text: sheet.mail.copied ? qsTr("Kopiert") : qsTr("Kopieren")
                    Accessible.role: Accessible.Button
                    onClicked: sheet.mail.copy()
                }
                InkButton {
                    id: openButton
                    objectName: "mailOpen"
                    enabled: !sheet.mail.writing
                    text: qsTr("Im Mail-Programm öffnen")
                    Accessible.role: Accessible.Button
                    onClicked: sheet.openMail()
                }
            }
        }
    }
}
