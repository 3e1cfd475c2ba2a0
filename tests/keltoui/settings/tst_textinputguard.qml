import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 500
    height: 300

    TextField { id: first; x: 10; y: 10; width: 200 }
    TextField { id: second; x: 10; y: 60; width: 200 }
    TextField { id: digits; x: 10; y: 110; width: 200; inputMethodHints: Qt.ImhDigitsOnly }
    TextEdit { id: readOnlyText; x: 10; y: 160; width: 200; height: 30; readOnly: true; text: "nur lesen" }
    Rectangle { id: elsewhere; x: 300; y: 10; width: 150; height: 150; color: "#ddd" }

    Component {
        id: otherWindow
        Window {
            width: 300
            height: 100
            property alias field: otherField
            TextField { id: otherField; width: 200 }
        }
    }

    TestCase {
        name: "TextInputGuard"
        when: windowShown

        function init() {
            root.forceActiveFocus();
            // Earlier presses are long gone.
            testClock.advance(1000);
            wait(0);
        }

        function test_clickingIntoAFieldKeepsTheFocus() {
            mouseClick(first);
            wait(10);
            verify(first.activeFocus);
            compare(first.inputMethodHints, Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText);
        }

        function test_aFieldThatTakesTheFocusByItselfLosesIt() {
            second.forceActiveFocus();
            verify(second.activeFocus); // the change happens, and is undone on the next turn
            wait(10);
            verify(!second.activeFocus);
            verify(!first.activeFocus);
        }

        function test_allowFocusLetsProgrammaticFocusThroughForHalfASecond() {
            TextInputGuard.allowFocus();
            second.forceActiveFocus();
            wait(10);
            verify(second.activeFocus);
            root.forceActiveFocus();
            testClock.advance(500);
            second.forceActiveFocus();
            wait(10);
            verify(second.activeFocus);
            root.forceActiveFocus();
            testClock.advance(1);
            second.forceActiveFocus();
            wait(10);
            verify(!second.activeFocus);
        }

        function test_tabKeepsTheFocusButNavigationKeysDoNot() {
            mouseClick(first);
            testClock.advance(1000);
            keyClick(Qt.Key_Tab);
            wait(10);
            verify(second.activeFocus);

            root.forceActiveFocus();
            // A list selection that puts a field into editing after an arrow key.
            for (const key of [Qt.Key_Down, Qt.Key_Up, Qt.Key_Left, Qt.Key_Right, Qt.Key_Home, Qt.Key_End,
                               Qt.Key_PageUp, Qt.Key_PageDown]) {
                keyClick(key);
                second.forceActiveFocus();
                wait(10);
                verify(!second.activeFocus, "key " + key);
            }
            // Any other key asks, within 0.6 s.
            keyClick(Qt.Key_A);
            testClock.advance(599);
            second.forceActiveFocus();
            wait(10);
            verify(second.activeFocus);
            root.forceActiveFocus();
            keyClick(Qt.Key_A);
            testClock.advance(600);
            second.forceActiveFocus();
            wait(10);
            verify(!second.activeFocus);
        }

        function test_aPressOnSomethingElseDoesNotAskForTheField() {
            mouseClick(elsewhere);
            second.forceActiveFocus();
            wait(10);
            verify(!second.activeFocus);
            // A right click on the field counts as a press on it.
            mouseClick(second, 5, 5, Qt.RightButton);
            second.forceActiveFocus();
            wait(10);
            verify(second.activeFocus);
        }

        function test_aPressInAnotherWindowAsks() {
            const other = createTemporaryObject(otherWindow, root);
            other.show();
            other.requestActivate();
            tryVerify(() => other.active);
            // Watched from its first activation; a press there long ago.
            testClock.advance(1000);
            mouseClick(elsewhere); // in this window, just now
            other.requestActivate();
            tryVerify(() => other.active);
            other.field.forceActiveFocus();
            wait(10);
            verify(other.field.activeFocus);
            // The same without a recent press is taken away.
            other.field.focus = false;
            testClock.advance(1000);
            other.field.forceActiveFocus();
            wait(10);
            verify(!other.field.activeFocus);
            other.close();
        }

        function test_readOnlyTextKeepsTheFocusAndInputsKeepTheirContentType() {
            readOnlyText.forceActiveFocus();
            wait(10);
            verify(readOnlyText.activeFocus);
            compare(readOnlyText.inputMethodHints, Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText);
            TextInputGuard.allowFocus();
            digits.forceActiveFocus();
            wait(10);
            verify(digits.activeFocus);
            compare(digits.inputMethodHints, Qt.ImhDigitsOnly | Qt.ImhNoPredictiveText);
        }
    }
}
