import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 600
    height: 500

    // A one-line field, a wrapping title (one line by meaning) and notes, as the application has them.
    TextField {
        id: field
        x: 10; y: 10; width: 300
        property int edits: 0
        onTextEdited: edits += 1
    }
    QuietTextField { id: quiet; x: 10; y: 50; width: 300 }
    TextArea {
        id: title
        x: 10; y: 90; width: 300; height: 60
        wrapMode: TextEdit.Wrap
        maximumLength: PasteBounds.line
        oneLine: true
    }
    ScrollView {
        x: 10; y: 160; width: 500; height: 300
        TextArea { id: notes; wrapMode: TextEdit.Wrap }
    }

    TestCase {
        name: "PasteBounds"
        when: windowShown

        function init() {
            for (const input of [field, title, notes]) input.clear()
            quiet.input.clear()
            field.edits = 0
            const notice = PasteBounds.currentNotice()
            if (notice !== null) {
                notice.close()
                tryVerify(() => PasteBounds.currentNotice() === null)
            }
        }
        function pasteInto(input) {
            TextInputGuard.allowFocus()
            input.forceActiveFocus()
            keyClick(Qt.Key_V, Qt.ControlModifier)
        }
        function noticeText() {
            const notice = PasteBounds.currentNotice()
            return notice === null ? "" : notice.text
        }

        // Pasted control characters in every kind of input: a one-line one gets spaces, notes keep
        // their lines and tabs.
        function test_controlCharacters_data() {
            return [
                { tag: "field", input: "field", pasted: "Jour\tfixe\r\nQ3", shown: "Jour fixe  Q3" },
                { tag: "quiet field", input: "quiet", pasted: "äh\nähm\u2028hm", shown: "äh ähm hm" },
                { tag: "title", input: "title", pasted: "Planung\nQ3\tEnde", shown: "Planung Q3 Ende" },
                { tag: "notes", input: "notes", pasted: "- [ ] eins\n\tzwei", shown: "- [ ] eins\n\tzwei" },
            ]
        }
        function test_controlCharacters(data) {
            const input = { field: field, quiet: quiet.input, title: title, notes: notes }[data.input]
            textMenuProbe.setClipboard(data.pasted)
            // A quiet field takes the keyboard from a click only.
            if (input === quiet.input) mouseClick(input, 5, input.height / 2)
            pasteInto(input)
            compare(input.text, data.shown)
            compare(input.cursorPosition, data.shown.length)
            compare(noticeText(), "")
        }

        // Ten megabytes pasted: cut to the input's bound before they arrive, and said.
        function test_tenMegabytes_data() {
            return [
                { tag: "field", input: "field", bound: PasteBounds.line, shown: "500" },
                { tag: "title", input: "title", bound: PasteBounds.line, shown: "500" },
                { tag: "notes", input: "notes", bound: PasteBounds.longText, shown: "1.048.576" },
            ]
        }
        function test_tenMegabytes(data) {
            const input = { field: field, title: title, notes: notes }[data.input]
            textMenuProbe.setRepeatedClipboard("Zeile\n", 10 * 1024 * 1024 / 6)
            pasteInto(input)
            compare(input.length, data.bound)
            tryVerify(() => PasteBounds.currentNotice() !== null && PasteBounds.currentNotice().opened)
            compare(noticeText(), "Der eingefügte Text war zu lang und wurde nach " + data.shown + " Zeichen gekürzt.")
            // The notice is an alert and leaves the keyboard where it was.
            verify(input.activeFocus)
        }

        // The room is what the bound leaves beside the text kept: a selection is replaced.
        function test_roomCountsTheReplacedSelection() {
            field.text = "a".repeat(490) + "ALT"
            field.select(490, 493)
            textMenuProbe.setClipboard("0123456789ABCDEF")
            pasteInto(field)
            compare(field.text, "a".repeat(490) + "0123456789")
            // The owner learns of it as of the user's typing.
            verify(field.edits > 0)
            compare(noticeText(), "Der eingefügte Text war zu lang und wurde nach 10 Zeichen gekürzt.")
        }

        // A cut never parts the two halves of a character outside the basic plane.
        function test_cutKeepsWholeCharacters() {
            field.text = "x"
            textMenuProbe.setRepeatedClipboard("😀", 400)
            pasteInto(field)
            compare(field.length, 499)
            compare(field.text.codePointAt(497), 0x1F600)
        }

        // The context menu's "Einfügen" is bounded too.
        function test_contextMenuPaste() {
            textMenuProbe.setRepeatedClipboard("x", 2000)
            TextInputGuard.allowFocus()
            title.forceActiveFocus()
            PasteBounds.pasteInto(title)
            compare(title.length, PasteBounds.line)
            compare(noticeText(), "Der eingefügte Text war zu lang und wurde nach 500 Zeichen gekürzt.")
        }

        // What fits as it is stays the input's own paste.
        function test_fittingPasteIsTheInputsOwn() {
            textMenuProbe.setClipboard("Kurz")
            pasteInto(field)
            compare(field.text, "Kurz")
            compare(field.edits, 1)
            compare(noticeText(), "")
        }
    }
}
