import QtQuick
import QtTest
import TestWaits
import NotesKit
import Veskara.MeetingNotes

// The notes editor: @-mention completion with the keys, creating a person, the tints as the
// highlighter laid them out, a picked day for a date phrase and its undo, and text that must not
// break it.
Item {
    id: root
    width: 700
    height: 500

    Component {
        id: editorComponent
        NotesEditor {
            width: 600; height: 400
            onEdited: t => text = t
        }
    }

    TestCase {
        name: "Notes"
        when: windowShown

        function init() { NotesKit.reset() }

        function open(text) {
            const e = createTemporaryObject(editorComponent, root, { text: text || "" })
            const area = findChild(e, "notesField")
            area.forceActiveFocus()
            area.cursorPosition = area.length
            return [e, area, e.editorState]
        }
        function type(s) { for (const c of s) keyClick(c) }
        function names(c) {
            const r = []
            for (let i = 0; i < c.options.count; ++i) r.push(c.options.get(i, "kind") + ":" + c.options.get(i, "name"))
            return r
        }

        function test_typingAnAtOffersPeopleAndTheKeysMoveAndAccept() {
            NotesKit.addContact("Anna Schmidt", "Einkauf")
            NotesKit.addContact("Andreas Berg")
            NotesKit.addContact("Bodo Kern")
            const [e, area, s] = open("Termin ")
            type("@An")
            const c = s.completion
            tryCompare(c.options, "count", 3)
            compare(names(c), ["contact:Andreas Berg", "contact:Anna Schmidt", "create:An"])
            compare(c.highlighted, 0)
            keyClick(Qt.Key_Up)
            compare(c.highlighted, 2, "up from the first wraps to the last")
            keyClick(Qt.Key_Down)
            compare(c.highlighted, 0, "down from the last wraps to the first")
            keyClick(Qt.Key_Down)
            keyClick(Qt.Key_Tab)
            compare(e.text, "Termin @Anna Schmidt ")
            compare(area.cursorPosition, e.text.length)
            tryCompare(c.options, "count", 0)
            // Typing on does not reopen the popup for that "@", and Return is a line break.
            type("ruft an")
            wait(20)
            compare(c.options.count, 0)
            keyClick(Qt.Key_Return)
            compare(e.text, "Termin @Anna Schmidt ruft an\n")
            compare(NotesKit.contactNames().length, 3, "no person named after the words typed on")
        }

        function test_anAtAloneOffersTheFirstFivePeopleAndNoCreateEntry() {
            for (const n of ["Gina", "Bert", "Carla", "Dora", "Emil", "Anton", "Fritz"])
                NotesKit.addContact(n)
            const [e, area, s] = open("")
            tryCompare(NotesKit.contactNames(), "length", 7)
            type("@")
            tryCompare(s.completion.options, "count", 5)
            compare(names(s.completion), ["contact:Anton", "contact:Bert", "contact:Carla", "contact:Dora", "contact:Emil"])
        }

        function test_wordsAfterAKnownNameOpenNoPopup() {
            NotesKit.addContact("Anna Schmidt")
            const [e, area, s] = open("Mit @Anna Schmidt morgen")
            tryVerify(() => s.tints().some(t => t.kind === "mention"))
            area.cursorPosition = e.text.indexOf("morgen") + 3
            wait(20)
            compare(s.completion.options.count, 0)
            // Inside the name it still completes.
            area.cursorPosition = e.text.indexOf("Schmidt") + 2
            tryVerify(() => s.completion.options.count > 0)
        }

        function test_theHostsShorterTextPutsTheCaretAtItsEnd() {
            const [e, area, s] = open("eine lange Notiz")
            compare(area.cursorPosition, 16)
            e.text = "kurz"
            compare(area.text, "kurz")
            compare(area.cursorPosition, 4)
        }

        function test_aNarrowEditorKeepsThePopupInside() {
            NotesKit.addContact("Anna")
            const [e, area, s] = open("")
            e.width = 300
            type("Ein langer Satz vor @A")
            tryVerify(() => s.completion.options.count > 0)
            verify(s.completion.anchorX <= 300 - 280, s.completion.anchorX)
            verify(s.completion.anchorX >= 0)
        }

        function test_escapeClosesThePopupForThatMentionOnly() {
            NotesKit.addContact("Anna Schmidt")
            const [e, area, s] = open("")
            type("@A")
            tryCompare(s.completion.options, "count", 1)
            keyClick(Qt.Key_Escape)
            compare(s.completion.options.count, 0)
            type("n")
            wait(20)
            compare(s.completion.options.count, 0)
            compare(e.text, "@An")
            // Leaving the word clears the memory; a new "@" opens it again.
            type(" und ")
            type("@A")
            tryCompare(s.completion.options, "count", 1)
        }

        function test_aNameNobodyBearsCreatesThePerson() {
            const [e, area, s] = open("")
            type("@Zoe Q")
            tryCompare(s.completion.options, "count", 1)
            compare(names(s.completion), ["create:Zoe Q"])
            keyClick(Qt.Key_Return)
            compare(e.text, "@Zoe Q ")
            compare(NotesKit.column("SELECT name FROM contact WHERE name = 'Zoe Q'"), "Zoe Q")
        }

        function test_tintsAreDisplayFormatsOfKnownMentionsAndDates() {
            NotesKit.addContact("Anna")
            const text = "Mit @Anna morgen\nmail@Anna und @Bert am 12.3.\n31.02. kw 99"
            const [e, area, s] = open(text)
            // The library's people arrive through its observation.
            tryVerify(() => s.tints().some(t => t.kind === "mention"))
            const tints = s.tints().map(t => t.kind + ":" + text.substr(t.start, t.length))
            // Dates by their shape: a day the parser cannot read is tinted all the same.
            compare(tints, ["mention:@Anna", "date:morgen", "date:12.3.", "date:31.02.", "date:kw 99"])
            compare(e.text, text, "tints never enter the text")
            // A contact added later tints its mentions without a text change.
            NotesKit.addContact("Bert")
            tryVerify(() => s.tints().some(t => text.substr(t.start, t.length) === "@Bert"))
        }

        function test_aPickedDayReplacesThePhraseAndUndoBringsItBack() {
            const [e, area, s] = open("Abgabe morgen bitte")
            const start = e.text.indexOf("morgen")
            const r = area.positionToRectangle(start + 2)
            // The calendar is made when a date is first clicked.
            compare(findChild(e, "datePicker"), null)
            mouseClick(area, r.x + 1, r.y + r.height / 2)
            tryCompare(e.datePopover, "opened", true)
            compare(e.datePopover.contentItem, findChild(e, "datePicker"))
            const phrase = s.dateAt(start + 2)
            compare(phrase.phrase, "morgen")
            const day = new Date(phrase.date)
            const reference = NotesKit.now()
            verify(day.getTime() - reference.getTime() > 0, "morgen lies after the reference day")
            e.datePopover.contentItem.pick(new Date(2026, 2, 18, 12))
            tryCompare(e.datePopover, "opened", false)
            compare(e.text, "Abgabe Mi, 18.03. bitte")
            area.undo()
            compare(e.text, "Abgabe morgen bitte")
        }

        function test_notesChangedWhileTheCalendarWasOpenKeepTheirText() {
            const [e, area, s] = open("bis heute")
            const p = s.dateAt(5)
            compare(p.phrase, "heute")
            area.text = "bis"
            compare(s.pickDay(p.start, p.length, p.phrase, new Date(2026, 2, 18, 12)), -1)
            compare(e.text, "bis")
            area.text = "bis gestern heute"
            compare(s.pickDay(p.start, p.length, p.phrase, new Date(2026, 2, 18, 12)), -1)
            compare(e.text, "bis gestern heute")
        }

        function test_aShiftClickOnADateIsAnOrdinaryClick() {
            const [e, area, s] = open("heute")
            const r = area.positionToRectangle(2)
            mouseClick(area, r.x + 1, r.y + r.height / 2, Qt.LeftButton, Qt.ShiftModifier)
            wait(20)
            verify(!e.datePopover.opened)
        }

        // A megabyte on one line with thousands of "@", a name of pattern characters, a query too long.
        function test_badInputNeitherCrashesNorLosesText() {
            NotesKit.addContact("A(n)na [x]*")
            let big = ""
            for (let i = 0; i < 58000; ++i) big += "@A(n)na [x]* @@ x "
            const [e, area, s] = open(big)
            compare(e.text.length, big.length)
            tryVerify(() => s.tints().length > 1000, 30000)
            const tooLong = "@" + "a".repeat(41)
            area.text = tooLong
            area.cursorPosition = tooLong.length
            wait(20)
            compare(s.completion.options.count, 0)
            compare(e.text, tooLong)
        }
    }
}
