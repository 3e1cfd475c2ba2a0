import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingNotes

// The plain-text notes of one meeting. Every change goes to the host through `edited` (the host
// stores it and hands the text back through `text`; an equal text leaves caret and undo alone).
// Known people's @-mentions and date phrases are tinted on screen only; "@" offers people of the
// library or creates one; a click on a date phrase opens a calendar whose day replaces it.
Item {
    id: editor
    property string text
    // The day relative phrases are read against; without one, today.
    property date reference
    readonly property alias area: area
    readonly property alias editorState: notes
    readonly property alias datePopover: datePopover
    signal edited(string text)

    onTextChanged: {
        if (area.text === text) return
        const caret = area.cursorPosition
        area.text = text
        area.cursorPosition = Math.min(caret, area.length)
    }

    NotesEditorState {
        id: notes
        document: area.textDocument
        reference: editor.reference
        mentionColor: Tokens.withAlpha(Tokens.ribbon, 0.18)
        dateColor: Tokens.withAlpha(Tokens.graphite, 0.18)
    }

    function refreshCompletion() {
        notes.refresh(area.selectionStart, area.selectionEnd)
        const start = notes.completion.rangeStart
        if (start < 0) return
        const r = area.positionToRectangle(start)
        const p = area.mapToItem(editor, r.x, r.y + r.height)
        notes.placeCompletion(p.x, p.y, editor.width)
    }
    function walk(forward) {
        const next = area.nextItemInFocusChain(forward)
        if (next && next !== area) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }
    function acceptOption(index) {
        const caret = notes.accept(index)
        if (caret >= 0) area.cursorPosition = caret
    }

    ScrollView {
        id: scroller
        anchors.fill: parent
        contentWidth: availableWidth
        TextArea {
            id: area
            objectName: "notesField"
            text: editor.text
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            padding: 0
            font.pixelSize: 15
            color: Tokens.ink
            selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.3)
            selectedTextColor: Tokens.ink
            background: null
            placeholderText: qsTr("Notizen, Namen mit @, Aufgaben …")
            placeholderTextColor: Tokens.graphite
            Accessible.name: qsTr("Notizen")
            onTextChanged: {
                if (text !== editor.text) editor.edited(text)
                Qt.callLater(editor.refreshCompletion)
            }
            onCursorPositionChanged: Qt.callLater(editor.refreshCompletion)
            onSelectionStartChanged: Qt.callLater(editor.refreshCompletion)
            onSelectionEndChanged: Qt.callLater(editor.refreshCompletion)
            Keys.onPressed: event => {
                const result = notes.completion.options.count === 0 ? -2 : notes.handleKey(event.key)
                if (result !== -2) {
                    event.accepted = true
                    if (result >= 0) area.cursorPosition = result
                } else if (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab) {
                    // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
                    event.accepted = true
                    editor.walk(event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier))
                }
            }

            // A single unmodified left click inside a date phrase opens the calendar; every other
            // press goes on to the text area.
            MouseArea {
                id: dateClicks
                objectName: "dateClicks"
                anchors.fill: parent
                acceptedButtons: Qt.LeftButton
                property real lastPress: 0
                onPressed: mouse => {
                    const now = Date.now()
                    const quick = now - lastPress < Qt.styleHints.mouseDoubleClickInterval
                    lastPress = now
                    const position = area.positionAt(mouse.x, mouse.y)
                    const phrase = (mouse.modifiers === Qt.NoModifier && !quick) ? notes.dateAt(position) : ({})
                    if (phrase.start === undefined) {
                        mouse.accepted = false
                        return
                    }
                    area.forceActiveFocus()
                    area.cursorPosition = position
                    editor.openCalendar(phrase)
                }
            }
            // Plain text dropped here is inserted where it falls; files go on to the page, which
            // imports dropped recordings.
            DropArea {
                anchors.fill: parent
                onEntered: drag => { drag.accepted = drag.hasText && !drag.hasUrls }
                onDropped: drop => {
                    if (!drop.hasText || drop.hasUrls) return
                    const caret = notes.insertText(area.positionAt(drop.x, drop.y), drop.text)
                    if (caret >= 0) area.cursorPosition = caret
                    drop.accept(Qt.CopyAction)
                }
            }
            HoverHandler {
                id: hover
                property bool overDate: false
                cursorShape: overDate ? Qt.PointingHandCursor : Qt.IBeamCursor
                onPointChanged: overDate = notes.dateAt(area.positionAt(point.position.x, point.position.y)).start !== undefined
            }

            Popup {
                id: datePopover
                objectName: "datePopover"
                readonly property string title: qsTr("Datum wählen")
                property var phrase: ({})
                // The calendar takes the keys: arrows move the day, Return takes it.
                focus: true
                padding: 0
                closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
                background: PopupSurface {}
                // The calendar is made with the first date phrase clicked: most notes never open it.
                // It is made inside the pop-over's surface, in no window: it takes no focus from
                // the notes.
                function makeCalendar() {
                    const picker = Qt.createComponent(Qt.resolvedUrl("NoteDatePicker.qml")).createObject(datePopover.background)
                    picker.pick.connect(chosen => {
                        datePopover.close()
                        const caret = notes.pickDay(datePopover.phrase.start, datePopover.phrase.length,
                                                    datePopover.phrase.phrase, chosen)
                        if (caret >= 0) area.cursorPosition = caret
                    })
                    return picker
                }
            }
        }
    }

    function openCalendar(phrase) {
        const r = area.positionToRectangle(phrase.start)
        if (!datePopover.contentItem || datePopover.contentItem.objectName !== "datePicker") {
            datePopover.contentItem = datePopover.makeCalendar()
            // The calendar takes the keys once the pop-over is open.
            datePopover.contentItem.focus = true
        }
        datePopover.phrase = phrase
        datePopover.contentItem.date = phrase.date
        datePopover.x = r.x
        datePopover.y = r.y + r.height
        datePopover.open()
    }

    MentionSuggestions {
        objectName: "mentionPopup"
        completion: notes.completion
        visible: notes.completion.options.count > 0
        x: notes.completion.anchorX
        y: notes.completion.anchorY + 4
        z: 10
        onChosen: index => editor.acceptOption(index)
    }
}
