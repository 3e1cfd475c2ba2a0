import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections
import Veskara.CalendarPickers
import Veskara.AfterMeeting

// The after-meeting section at the top of a stored meeting's page: the step bar and the current
// step while there is no summary, else the summary (lead set apart) or its editor; then the
// runner's status and the last save failure. The page owns `editing` and passes every new
// document on through refresh(). A date in the summary opens a day picker at the click; the
// picked day is written into that line.
Column {
    id: stage
    property alias meetingId: flow.meetingId
    property alias editing: flow.editing
    readonly property alias model: flow
    // A transcript line to show (the speaker step's samples).
    signal focusRequested(string segmentId)

    spacing: 18

    // Commits a summary line that is being edited (before the page leaves the tab).
    function commitOpenLine() {
        for (const view of [leadView, restView])
            if (view.editingIndex >= 0) view.commit(view.editingIndex)
    }
    // The day picker of date `number` of a block, at `at` in `view`.
    function pickDate(view, number, dateText, blockText, at) {
        datePopover.blockText = blockText
        datePopover.number = number
        datePicker.date = flow.pickerDay(dateText)
        const place = view.mapToItem(stage, at.x, at.y)
        datePopover.x = Math.max(0, Math.min(place.x - datePopover.width / 2, stage.width - datePopover.width))
        datePopover.y = place.y + 6
        datePopover.open()
    }

    SummaryStageModel { id: flow }
    Connections {
        target: flow.speakerStep
        function onFocusRequested(segmentId) { stage.focusRequested(segmentId) }
    }

    // ---- the summary ----
    Rectangle {
        objectName: "lead"
        visible: flow.content === "summary" && flow.lead.length > 0
        width: stage.width
        height: leadView.implicitHeight + 28
        radius: 6
        color: Qt.rgba(Tokens.ink.r, Tokens.ink.g, Tokens.ink.b, 0.045)
        MarkdownView {
            id: leadView
            objectName: "leadView"
            x: 16; y: 14
            width: parent.width - 32
            markdown: flow.lead
            compact: true
            editable: true
            dateLinks: true
            contacts: flow.contacts
            onLineEdited: (oldLine, newLine) => flow.replaceLine(oldLine, newLine)
            correctable: true
            onCorrectRequested: line => flow.correctTermOf(line)
            onDateClicked: (block, number, dateText, blockText, at) => stage.pickDate(leadView, number, dateText, blockText, at)
        }
    }
    MarkdownView {
        id: restView
        objectName: "summaryView"
        visible: flow.content === "summary"
        width: stage.width
        markdown: flow.rest
        compact: true
        editable: true
        dateLinks: true
        contacts: flow.contacts
        onLineEdited: (oldLine, newLine) => flow.replaceLine(oldLine, newLine)
        correctable: true
        onCorrectRequested: line => flow.correctTermOf(line)
        onDateClicked: (block, number, dateText, blockText, at) => stage.pickDate(restView, number, dateText, blockText, at)
    }

    Popup {
        id: datePopover
        objectName: "datePopover"
        // Takes the keyboard, so that Escape closes it.
        focus: true
        readonly property string title: qsTr("Datum ändern")
        property string blockText
        property int number
        parent: stage
        padding: 0
        // Kept inside the window, also for a date near its foot.
        margins: 8
        background: Rectangle {
            color: Tokens.paper
            radius: 8
            border.width: 0.5
            border.color: Tokens.line
        }
        CalendarPicker {
            id: datePicker
            objectName: "datePicker"
            onPick: chosen => {
                flow.changeDate(datePopover.blockText, datePopover.number, chosen)
                datePopover.close()
            }
        }
    }

    // ---- the editor ----
    Row {
        visible: flow.content === "editor"
        width: stage.width
        spacing: 10
        Button {
            objectName: "saveButton"
            text: qsTr("Sichern")
            highlighted: true
            onClicked: flow.saveEdit()
        }
        Button {
            text: qsTr("Abbrechen")
            onClicked: flow.cancelEdit()
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Markdown: ## Überschrift, - Punkt, **fett**")
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Tokens.graphite
        }
    }
    Rectangle {
        visible: flow.content === "editor"
        width: stage.width
        height: Math.max(360, editor.implicitHeight) + 16
        radius: 8
        color: "transparent"
        border.width: 1
        border.color: Tokens.line
        TextArea {
            id: editor
            // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
            Keys.onTabPressed: event => editor.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
            Keys.onBacktabPressed: editor.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
            objectName: "editor"
            anchors { fill: parent; margins: 8 }
            Accessible.name: qsTr("Zusammenfassung")
            text: flow.draft
            onTextChanged: if (text !== flow.draft) flow.draft = text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            font.family: "monospace"
            font.pixelSize: 13
            color: Tokens.ink
            background: null
        }
    }

    // ---- the steps ----
    FlowSteps {
        objectName: "flowSteps"
        visible: flow.content === "steps"
        width: stage.width
        steps: flow.steps
    }
    Text {
        objectName: "separationProgress"
        visible: flow.content === "steps" && flow.currentStep === "separating"
        text: flow.separationText
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
    }
    Column {
        objectName: "separationFailure"
        visible: flow.content === "steps" && flow.currentStep === "separationFailed"
        spacing: 8
        Row {
            spacing: 6
            Icon { id: failureIcon; name: "exclamationmark.triangle.fill"; size: 13; color: Tokens.systemOrange }
            Text {
                objectName: "separationText"
                width: Math.min(implicitWidth, stage.width - failureIcon.width - parent.spacing)
                wrapMode: Text.WordWrap
                text: flow.separationText
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
            }
        }
        Row {
            spacing: 10
            Button { id: retryButton; objectName: "retryButton"; text: qsTr("Erneut versuchen"); onClicked: flow.retrySeparation() }
            Text {
                objectName: "separationHint"
                // Without a line there is nothing below to assign from.
                visible: flow.hasLines
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, stage.width - retryButton.width - parent.spacing)
                wrapMode: Text.WordWrap
                text: qsTr("oder die Sprecher aus dem Live-Transkript unten zuordnen")
                textFormat: Text.PlainText
                font.pixelSize: 11
                color: Tokens.graphite
            }
        }
    }
    // Nothing separated the speakers: why, and the separation where it can run now.
    Column {
        objectName: "separationNeverRan"
        visible: flow.content === "steps" && flow.currentStep === "assign" && flow.separationWhy.length > 0
        width: stage.width
        spacing: 8
        Text {
            objectName: "separationWhy"
            width: parent.width
            wrapMode: Text.WordWrap
            text: flow.separationWhy
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.graphite
        }
        Button {
            objectName: "separateButton"
            visible: flow.canSeparate
            text: qsTr("Sprecher trennen")
            onClicked: flow.retrySeparation()
        }
    }
    Row {
        objectName: "summarizing"
        visible: flow.content === "steps" && flow.currentStep === "summarizing"
        spacing: 6
        BusyIndicator { running: parent.visible; width: 16; height: 16 }
        Text { text: qsTr("Die Zusammenfassung wird erstellt …"); textFormat: Text.PlainText; font.pixelSize: 13; color: Tokens.graphite }
    }
    SpeakerStep {
        objectName: "speakerStep"
        visible: flow.content === "steps" && flow.hasSpeakers
                 && (flow.currentStep === "assign" || flow.currentStep === "separationFailed")
        width: stage.width
        step: flow.speakerStep
    }
    Row {
        objectName: "createRow"
        visible: flow.content === "steps" && (flow.currentStep === "assign" || flow.currentStep === "separationFailed")
        spacing: 12
        ComboBox {
            objectName: "detailPicker"
            visible: flow.canWrite
            model: flow.details
            textRole: "title"
            valueRole: "value"
            currentIndex: flow.details.findIndex(d => d.value === flow.detail)
            onActivated: flow.chooseDetail(currentValue)
            Accessible.name: qsTr("Detailgrad") + ": " + displayText
            Accessible.description: detailTip.text
            HoverTip { id: detailTip; text: qsTr("Wie ausführlich die Zusammenfassung wird; später jederzeit änderbar") }
        }
        // Without a key the summary waits, but the speakers need not: confirming them ends the
        // reminder in the sidebar.
        Button {
            id: confirmSpeakers
            objectName: "confirmSpeakersButton"
            visible: flow.canConfirm
            text: qsTr("Sprecher bestätigen")
            highlighted: true
            onClicked: flow.confirmSpeakers()
        }
        Text {
            objectName: "keyHint"
            visible: !flow.canWrite
            anchors.verticalCenter: parent.verticalCenter
            // Wraps within what the stage leaves instead of running past its edge.
            width: Math.min(implicitWidth, stage.width - (confirmSpeakers.visible ? confirmSpeakers.width + 12 : 0))
            wrapMode: Text.Wrap
            text: qsTr("Für die Zusammenfassung einen OpenRouter-Schlüssel unter Einstellungen › KI hinterlegen.")
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.graphite
        }
        Button {
            objectName: "createButton"
            visible: flow.canWrite && flow.templates.length < 2
            text: qsTr("Zusammenfassung erstellen")
            highlighted: true
            onClicked: {
                const templates = flow.templates
                flow.confirm(templates.length > 0 ? templates[0].id : "")
            }
        }
        Button {
            objectName: "createMenuButton"
            visible: flow.canWrite && flow.templates.length >= 2
            text: qsTr("Zusammenfassung erstellen")
            highlighted: true
            onClicked: templateMenu.open()
            Menu {
                id: templateMenu
                Repeater {
                    model: flow.templates
                    delegate: MenuItem {
                        required property var modelData
                        text: qsTr("Mit „") + modelData.name + "“"
                        onTriggered: flow.confirm(modelData.id)
                    }
                }
            }
        }
        Text {
            objectName: "unnamedNote"
            visible: flow.unnamedNote.length > 0
            anchors.verticalCenter: parent.verticalCenter
            // After the buttons: wraps within what the stage leaves instead of running past its edge.
            width: Math.min(implicitWidth, Math.max(120, stage.width - x))
            wrapMode: Text.Wrap
            text: flow.unnamedNote
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.graphite
        }
    }

    Text {
        objectName: "noContent"
        visible: flow.content === "empty"
        // Wraps in a narrow column instead of running past its edge.
        width: stage.width
        wrapMode: Text.Wrap
        text: qsTr("Für dieses Meeting gibt es noch kein Transkript und keine Notizen.")
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.graphite
    }

    // ---- status and save failure ----
    Row {
        objectName: "status"
        visible: flow.status.length > 0
        spacing: 6
        Text {
            text: flow.status === "outdated" ? "⟳" : "⚠"
            font.pixelSize: 13
            color: flow.status === "outdated" ? Tokens.ribbon : Tokens.systemOrange
        }
        Text {
            objectName: "statusText"
            width: stage.width - 24
            wrapMode: Text.Wrap
            text: flow.statusText
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: flow.status === "outdated" ? Tokens.ribbon : Tokens.ink
            // A failed summary is said as it appears, as the questions' errors are.
            Accessible.role: flow.status === "failed" ? Accessible.AlertMessage : Accessible.StaticText
            Accessible.name: text
        }
    }
    Row {
        objectName: "saveError"
        visible: flow.error.length > 0
        spacing: 6
        Icon { name: "exclamationmark.triangle.fill"; size: 13; color: Tokens.systemRed }
        Text {
            text: flow.error
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.systemRed
            width: stage.width - 24
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
    }
}
