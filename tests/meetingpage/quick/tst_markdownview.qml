import QtQuick
import QtTest
import TestWaits
import Veskara.MeetingPage

// The Markdown view's line editor: what it reports, and when.
Item {
    id: root
    width: 600
    height: 400

    MarkdownView {
        id: view
        width: 500
        markdown: "## Titel\n    - erster Punkt\nAbsatz mit [Link](https://example.org) und 12.03.2025"
        editable: true
        dateLinks: true
    }
    SignalSpy { id: edited; target: view; signalName: "lineEdited" }
    SignalSpy { id: dated; target: view; signalName: "dateClicked" }
    SignalSpy { id: opened; target: view; signalName: "linkOpened" }

    TestCase {
        name: "MarkdownView"
        when: windowShown

        function init() {
            edited.clear()
            view.editingIndex = -1
        }

        function test_headingsAreNotEdited() {
            view.startEditing(0)
            compare(view.editingIndex, -1)
        }

        function test_returnReportsOnceWithIndentAndMarker() {
            view.startEditing(1)
            compare(view.lineDraft, "erster Punkt")
            const field = findChild(view, "lineEditor")
            tryCompare(field, "activeFocus", true)
            field.text = "neuer Punkt"
            keyClick(Qt.Key_Return)
            compare(edited.count, 1)
            compare(edited.signalArguments[0][0], "    - erster Punkt")
            compare(edited.signalArguments[0][1], "    - neuer Punkt")
            root.forceActiveFocus() // the focus leaves the field afterwards
            compare(edited.count, 1)
        }

        function test_escapeAndEmptyReportNothing() {
            view.startEditing(1)
            view.lineDraft = "anders"
            keyClick(Qt.Key_Escape)
            compare(view.editingIndex, -1)
            view.startEditing(2)
            view.lineDraft = "   "
            view.commit(2)
            compare(edited.count, 0)
        }

        function test_leavingTheFieldCommits() {
            view.startEditing(2)
            view.lineDraft = "Zwei\nZeilen"
            root.forceActiveFocus()
            compare(edited.count, 1)
            compare(edited.signalArguments[0][1], "Zwei Zeilen")
        }

        function test_linksOfTheBlock() {
            view.follow(2, "veskara-date://0")
            compare(dated.count, 1)
            compare(dated.signalArguments[0][2], "12.03.2025")
            view.follow(2, "https://example.org")
            view.follow(2, "veskara://person/ABC")
            compare(opened.count, 1)
            compare(opened.signalArguments[0][0], "veskara://person/ABC")
        }
    }
}
