import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.AfterMeeting
import Veskara.MeetingSections
import Veskara.MeetingNotes

// The document column of a stored meeting: where it is filed, the editable title with its meta
// line, participants, the interrupted notice, the tabs "Zusammenfassung", "Notizen", "Fragen" and
// the red line of a failed save. Leaving a tab while a summary line is being edited commits it.
Item {
    id: doc
    required property MeetingPage page
    property string tab: "summary"
    // The summary editor of the stage is open.
    property bool editingSummary: false
    readonly property MeetingEditor editor: page.editor

    function select(next) {
        stage.commitOpenLine()
        editingSummary = false
        tab = next
    }

    Column {
        id: head
        x: 44; y: 10
        width: parent.width - 88
        spacing: 0
        MeetingOrganizer {
            objectName: "projectOrganizer"
            width: parent.width
            part: "project"
            meetingId: doc.page.meetingId
        }
        Item { width: 1; height: 6 }
        DocumentHeader {
            width: parent.width
            title: doc.editor ? doc.editor.title : ""
            meta: doc.page.meta
            onTitleEdited: t => { if (doc.editor) doc.editor.title = t }
            // The meeting's documents; by address, so that this module does not depend on theirs.
            rows: Loader {
                objectName: "attachmentsRow"
                width: parent ? parent.width : 0
                source: "qrc:/qt/qml/Veskara/Attachments/AttachmentsRow.qml"
                onLoaded: item.meetingId = Qt.binding(() => doc.page.meetingId)
            }
        }
        Item { width: 1; height: 6 }
        ParticipantsRow { objectName: "participantsRow"; page: doc.page }
        Item { width: 1; height: 8 }
        MeetingOrganizer {
            objectName: "tagsOrganizer"
            width: parent.width
            part: "tags"
            meetingId: doc.page.meetingId
        }
        // The end of this meeting is not stored yet (a full disk): the recorder tries again.
        Row {
            objectName: "unsavedEndNotice"
            visible: doc.page.unsavedEnd.length > 0
            width: parent.width
            spacing: 8
            topPadding: 4
            Icon { name: "warning"; size: 13; color: Tokens.systemRed }
            Text {
                width: parent.width - 21
                text: doc.page.unsavedEnd
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Row {
            visible: doc.page.interrupted
            spacing: 8
            topPadding: 4
            Icon { name: "exclamationmark.triangle"; size: 13 }
            Text { text: qsTr("Die Aufnahme wurde unterbrochen."); textFormat: Text.PlainText; font.pixelSize: 12; color: Tokens.ink }
            Text {
                objectName: "continueButton"
                text: qsTr("Fortsetzen")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ribbon
                // Offered only while nothing is being recorded.
                enabled: doc.page.canContinue
                opacity: enabled ? 1 : 0.4
                Accessible.role: Accessible.Button
                Accessible.name: text
                Accessible.onPressAction: if (enabled) doc.page.continueRecording()
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: doc.page.continueRecording()
                }
            }
        }
        Item { width: 1; height: 18 }
        Item {
            // A narrow column puts the summary's actions on a line of their own below the tabs.
            readonly property bool actionsBelow: summaryActions.visible
                                                 && tabs.width + 16 + summaryActions.width > width
            width: parent.width
            height: tabs.height + (actionsBelow ? summaryActions.height + 8 : 0)
            Rectangle { y: tabs.height - height; width: parent.width; height: 0.5; color: Tokens.line }
            Row {
                id: tabs
                spacing: 20
                Repeater {
                    model: [{ title: qsTr("Zusammenfassung"), page: "summary" },
                            { title: qsTr("Notizen"), page: "notes" },
                            { title: qsTr("Fragen"), page: "chat" }]
                    delegate: Item {
                        required property var modelData
                        readonly property bool selected: doc.tab === modelData.page
                        objectName: "tab-" + modelData.page
                        width: label.implicitWidth
                        height: label.implicitHeight + 7
                        // In the Tab order; Space or Return opens the tab.
                        activeFocusOnTab: true
                        Keys.onSpacePressed: doc.select(modelData.page)
                        Keys.onReturnPressed: doc.select(modelData.page)
                        Keys.onEnterPressed: doc.select(modelData.page)
                        Accessible.role: Accessible.PageTab
                        Accessible.name: modelData.title
                        Accessible.focusable: true
                        Accessible.selectable: true
                        Accessible.selected: selected
                        Accessible.onPressAction: doc.select(modelData.page)
                        Rectangle {
                            anchors.fill: parent
                            anchors.margins: -3
                            radius: 4
                            color: "transparent"
                            visible: parent.activeFocus
                            border.width: 2
                            border.color: ControlLook.focus
                        }
                        Text {
                            id: label
                            text: modelData.title
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.weight: parent.selected ? Font.DemiBold : Font.Normal
                            color: parent.selected ? Tokens.ink : Tokens.graphite
                        }
                        Rectangle { visible: parent.selected; anchors.bottom: parent.bottom; width: parent.width; height: 2; color: Tokens.ribbon }
                        MouseArea { anchors.fill: parent; onClicked: doc.select(modelData.page) }
                    }
                }
            }
            Row {
                id: summaryActions
                anchors.right: parent.right
                y: parent.actionsBelow ? tabs.height + 8 : 0
                spacing: 6
                visible: doc.tab === "summary" && doc.page.hasSummary && !doc.editingSummary
            Text {
                anchors.verticalCenter: parent.verticalCenter
                visible: doc.page.summaryEdited
                text: qsTr("von dir bearbeitet")
                textFormat: Text.PlainText
                font.family: Fonts.typewriterFamily
                font.pixelSize: 11
                color: Tokens.graphite
            }
            // Regenerate: the detail levels, the templates (two or more), earlier versions.
            Rectangle {
                id: regenerateButton
                objectName: "regenerateButton"
                visible: doc.page.canRegenerate
                enabled: !doc.page.summaryRunning
                width: regenerateLabel.implicitWidth + 16
                height: 24
                radius: 6
                color: Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.05)
                Accessible.role: Accessible.ButtonMenu
                Accessible.name: doc.page.detailTitle
                Accessible.description: ToolTip.text
                Accessible.onPressAction: regenerateMenu.popup(regenerateButton, 0, regenerateButton.height)
                Row {
                    id: regenerateLabel
                    anchors.centerIn: parent
                    spacing: 6
                    BusyIndicator {
                        visible: doc.page.summaryRunning
                        running: visible
                        width: 12; height: 12
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        visible: !doc.page.summaryRunning
                        anchors.verticalCenter: parent.verticalCenter
                        text: "↻"
                        font.pixelSize: 11
                        font.weight: Font.Medium
                        color: Tokens.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: doc.page.detailTitle
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Tokens.ink
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "⌄"
                        font.pixelSize: 8
                        font.weight: Font.DemiBold
                        color: Tokens.ink
                    }
                }
                MouseArea {
                    id: regenerateArea
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: regenerateMenu.popup(regenerateButton, 0, regenerateButton.height)
                }
                ToolTip.visible: regenerateArea.containsMouse
                ToolTip.delay: 600
                ToolTip.text: doc.page.summaryRunning ? qsTr("Neue Fassung wird erstellt")
                                                      : qsTr("Neu erzeugen oder Detailgrad ändern")
                Menu {
                    id: regenerateMenu
                    objectName: "regenerateMenu"
                    MenuItem { text: qsTr("Neu erzeugen"); enabled: false }
                    Repeater {
                        model: doc.page.detailLevels
                        delegate: MenuItem {
                            required property var modelData
                            text: (modelData.current ? "✓ " : "") + modelData.title
                            onTriggered: doc.page.regenerate("", modelData.detail)
                        }
                    }
                    MenuSeparator { visible: doc.page.templateChoices.length > 0; height: visible ? implicitHeight : 0 }
                    MenuItem {
                        text: qsTr("Template")
                        enabled: false
                        visible: doc.page.templateChoices.length > 0
                        height: visible ? implicitHeight : 0
                    }
                    Repeater {
                        model: doc.page.templateChoices
                        delegate: MenuItem {
                            required property var modelData
                            text: modelData.title
                            onTriggered: doc.page.regenerate(modelData.id, "")
                        }
                    }
                    MenuSeparator { visible: doc.page.versions.length > 0; height: visible ? implicitHeight : 0 }
                    Menu {
                        id: versionMenu
                        title: qsTr("Frühere Fassung wiederherstellen")
                        enabled: doc.page.versions.length > 0
                        Repeater {
                            model: doc.page.versions
                            delegate: MenuItem {
                                required property var modelData
                                required property int index
                                text: modelData.title
                                onTriggered: doc.page.restoreVersion(index)
                            }
                        }
                    }
                }
            }
            IconButton {
                objectName: "editSummaryButton"
                symbol: "pencil"
                text: qsTr("Bearbeiten")
                size: 24
                onClicked: doc.editingSummary = true
            }
            }
        }
        Item { width: 1; height: 14 }
    }

    ScrollView {
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: errorLine.top; leftMargin: 44; rightMargin: 30 }
        visible: doc.tab === "summary"
        contentWidth: availableWidth
        Column {
            width: parent.width
            spacing: 14
            SummaryStage {
                id: stage
                objectName: "summaryStage"
                width: parent.width
                meetingId: doc.page.meetingId
                editing: doc.editingSummary
                onEditingChanged: doc.editingSummary = editing
                onFocusRequested: segmentId => doc.page.focusTranscriptLine(segmentId)
                Connections {
                    target: doc.page
                    function onDocumentChanged() { stage.model.refresh() }
                }
            }
            // Below the stage while its summary is not being edited: a hairline and the tasks.
            Rectangle { visible: !doc.editingSummary; width: parent.width; height: 0.5; color: Tokens.line }
            MeetingTasksSection {
                objectName: "summaryTasks"
                visible: !doc.editingSummary
                width: parent.width
                meetingId: doc.page.meetingId
            }
        }
    }
    Column {
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: errorLine.top; leftMargin: 44; rightMargin: 44 }
        visible: doc.tab === "notes"
        spacing: 8
        NotesEditor {
            objectName: "notesEditor"
            width: parent.width
            height: Math.max(160, parent.height - tasksBelowNotes.height - 17)
            text: doc.editor ? doc.editor.notes : ""
            reference: doc.page.startedAt
            onEdited: t => { if (doc.editor && t !== doc.editor.notes) doc.editor.notes = t }
        }
        Rectangle { width: parent.width; height: 0.5; color: Tokens.line }
        MeetingTasksSection { id: tasksBelowNotes; objectName: "notesTasks"; width: parent.width; meetingId: doc.page.meetingId }
    }
    Loader {
        objectName: "chatTab"
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: parent.bottom
                  leftMargin: 44; rightMargin: 44; topMargin: 12; bottomMargin: 16 }
        active: doc.tab === "chat"
        visible: active
        source: "qrc:/qt/qml/Veskara/Attachments/MeetingChatView.qml"
        onLoaded: {
            item.scopeKind = "meeting"
            item.scopeId = Qt.binding(() => doc.page.meetingId)
        }
    }

    Row {
        id: errorLine
        objectName: "errorLine"
        readonly property string message: (doc.editor && doc.editor.saveError.length > 0) ? doc.editor.saveError
                                          : doc.page.actionError.length > 0 ? doc.page.actionError
                                          : doc.page.share.error
        anchors { bottom: parent.bottom; left: parent.left; leftMargin: 44; bottomMargin: message.length > 0 ? 28 : 0 }
        height: message.length > 0 ? implicitHeight : 0
        visible: message.length > 0
        spacing: 6
        Icon { name: "exclamationmark.triangle"; size: 13; color: Tokens.systemRed }
        Text { text: errorLine.message; textFormat: Text.PlainText; font.pixelSize: 12; color: Tokens.systemRed }
    }

    Dialog {
        id: confirmRegenerate
        objectName: "confirmRegenerate"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 440
        visible: doc.page.confirmingRegeneration
        title: qsTr("Zusammenfassung neu erzeugen?")
        onClosed: doc.page.cancelRegeneration()
        contentItem: Text {
            text: qsTr("Du hast die Zusammenfassung bearbeitet. Deine Korrekturen gehen als Vorgabe in die neue Fassung ein, und die jetzige bleibt unter „Frühere Fassungen“.")
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: Tokens.ink
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Abbrechen")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmRegenerateButton"
                text: qsTr("Neu erzeugen")
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
                onClicked: doc.page.confirmRegeneration()
            }
        }
    }
}
