import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingPage
import Veskara.AfterMeeting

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
        Text {
            visible: text.length > 0
            text: doc.page.filedUnder
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            bottomPadding: 6
        }
        TextInput {
            objectName: "titleField"
            width: parent.width
            text: doc.editor ? doc.editor.title : ""
            font.family: Fonts.typewriterFamily
            font.pixelSize: 24
            color: Tokens.ink
            wrapMode: TextInput.Wrap
            onTextEdited: doc.editor.title = text
        }
        Text {
            text: doc.page.meta
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            topPadding: 4
        }
        Text {
            visible: doc.page.participants.length > 0
            text: doc.page.participants.join(", ")
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            topPadding: 8
        }
        Row {
            visible: doc.page.interrupted
            spacing: 8
            topPadding: 4
            Icon { name: "exclamationmark.triangle"; size: 13 }
            Text { text: qsTr("Die Aufnahme wurde unterbrochen."); textFormat: Text.PlainText; font.pixelSize: 12; color: Tokens.ink }
            Text {
                text: qsTr("Fortsetzen")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ribbon
                MouseArea { anchors.fill: parent; onClicked: doc.page.continueRecording() }
            }
        }
        Item { width: 1; height: 18 }
        Item {
            width: parent.width
            height: tabs.height
            Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 0.5; color: Tokens.line }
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
                anchors.right: parent.right
                spacing: 6
                visible: doc.tab === "summary" && doc.page.hasSummary && !doc.editingSummary
            IconButton {
                objectName: "editSummaryButton"
                symbol: "pencil"
                text: qsTr("Bearbeiten")
                size: 24
                onClicked: doc.editingSummary = true
            }
            Text {
                visible: doc.page.summaryEdited
                text: qsTr("von dir bearbeitet")
                textFormat: Text.PlainText
                font.family: Fonts.typewriterFamily
                font.pixelSize: 11
                color: Tokens.graphite
            }
            Text {
                objectName: "versionsButton"
                visible: doc.page.versions.length > 0
                text: qsTr("Frühere Fassung wiederherstellen")
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: Tokens.ink
                MouseArea { anchors.fill: parent; onClicked: versionMenu.open() }
                Menu {
                    id: versionMenu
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
        }
        Item { width: 1; height: 14 }
    }

    ScrollView {
        anchors { top: head.bottom; left: parent.left; right: parent.right; bottom: errorLine.top; leftMargin: 44; rightMargin: 30 }
        visible: doc.tab === "summary"
        contentWidth: availableWidth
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
    }
    Column {
        anchors { top: head.bottom; left: parent.left; right: parent.right; leftMargin: 44; rightMargin: 44 }
        visible: doc.tab === "notes"
        spacing: 8
        TextArea {
            objectName: "notesField"
            width: parent.width
            leftPadding: 0
            rightPadding: 0
            text: doc.editor ? doc.editor.notes : ""
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.pixelSize: 14
            color: Tokens.ink
            onTextChanged: if (doc.editor && text !== doc.editor.notes) doc.editor.notes = text
        }
        Rectangle { width: parent.width; height: 0.5; color: Tokens.line }
    }
    Text {
        anchors { top: head.bottom; left: parent.left; leftMargin: 44 }
        visible: doc.tab === "chat"
        text: qsTr("Fragen zu diesem Meeting")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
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
}
