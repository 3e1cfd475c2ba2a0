import QtQuick
import QtTest
import TestWaits
import KeltoUI

// Quiet fields and row buttons in the Tab order: Tab walks from a field (focused by a click) to
// the next field and on to the button, Shift+Tab back, and a field reached so keeps the focus.
Item {
    id: root
    width: 600
    height: 200

    Column {
        spacing: 8
        QuietTextField { id: first; width: 200; placeholder: "Korrektur" }
        QuietTextField { id: second; width: 200; placeholder: "Falsche Schreibweisen" }
        RowButton { id: add; text: "Hinzufügen" }
    }

    TestCase {
        name: "QuietFieldTabOrder"
        when: windowShown

        function test_tabWalksThroughFieldsAndButton() {
            mouseClick(first.input)
            compare(root.Window.activeFocusItem, first.input)
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, second.input)
            // Not taken back on the next turn: a Tab is the user's own choice.
            wait(50)
            compare(root.Window.activeFocusItem, second.input)
            keyClick("x")
            compare(second.input.text, "x")
            keyClick(Qt.Key_Tab)
            compare(root.Window.activeFocusItem, add)
            keyClick(Qt.Key_Tab, Qt.ShiftModifier)
            compare(root.Window.activeFocusItem, second.input)
        }
    }
}
