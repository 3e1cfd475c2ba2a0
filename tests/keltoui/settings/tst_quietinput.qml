import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 400
    height: 200

    Component {
        id: mainWindow
        Window {
            width: 400
            height: 200
            property alias field: field
            property alias typed: typed
            property alias later: later
            QuietTextInput { id: quiet }
            TextField { id: field; width: 200; focus: true }
            TextField { id: typed; y: 40; width: 200; inputMethodHints: Qt.ImhEmailCharactersOnly }
            TextField { id: later; y: 80; width: 200; visible: false }
        }
    }
    Component {
        id: lockWindow
        Window {
            width: 400
            height: 200
            property alias password: password
            QuietTextInput {}
            property alias named: named
            TextField { id: password; width: 200; echoMode: TextInput.Password; focus: true }
            TextField { id: named; y: 40; width: 200; property bool keepsFocus: true }
        }
    }
    Component {
        id: editorWindow
        Window {
            width: 400
            height: 200
            property alias editor: editor
            QuietTextInput {}
            TextArea { id: editor; width: 200; height: 100; focus: true }
        }
    }
    Component {
        id: settingsWindow
        Window {
            width: 880
            height: 640
            property alias frame: frame
            SettingsFrame { id: frame; anchors.fill: parent }
        }
    }

    TestCase {
        name: "QuietInputs"
        when: windowShown

        function open(component) {
            // The guard stays out of the way: only the rules under test act.
            TextInputGuard.allowFocus();
            const window = createTemporaryObject(component, root);
            window.show();
            window.requestActivate();
            tryVerify(() => window.active);
            return window;
        }

        function test_aWindowOpensWithoutAFocusedField() {
            const window = open(mainWindow);
            wait(10);
            verify(!window.field.activeFocus);
            verify(!window.typed.activeFocus);
            // Quieted on the next turn; a field with a content type keeps it.
            compare(window.field.inputMethodHints, Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText);
            compare(window.typed.inputMethodHints, Qt.ImhEmailCharactersOnly | Qt.ImhNoPredictiveText);
            window.close();
        }

        function test_aFocusWithinTheFirstMomentIsReleasedOnce() {
            const window = open(mainWindow);
            wait(10);
            mouseClick(window.field);
            verify(window.field.activeFocus);
            testClock.advance(300);
            verify(!window.field.activeFocus);
            mouseClick(window.field);
            testClock.advance(1000);
            verify(window.field.activeFocus);
            // A field shown later gets its traits at the next focus change.
            window.later.visible = true;
            mouseClick(window.later);
            compare(window.later.inputMethodHints, Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText);
            window.close();
        }

        // The app lock's prompt waits for the password at once; so does a field given the keyboard on purpose.
        function test_aPasswordPromptKeepsItsFocus() {
            const window = open(lockWindow);
            wait(10);
            testClock.advance(300);
            verify(window.password.activeFocus);
            // A field its view gives the keyboard on purpose keeps it too.
            window.named.forceActiveFocus();
            testClock.advance(300);
            verify(window.named.activeFocus);
            window.close();
        }

        function test_aMultiLineEditorKeepsItsFocus() {
            const window = open(editorWindow);
            wait(10);
            testClock.advance(300);
            verify(window.editor.activeFocus);
            compare(window.editor.inputMethodHints, Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText);
            window.close();
        }

        function test_theSettingsSearchFieldWaitsForAClickAShortcutOrASecond() {
            const window = open(settingsWindow);
            const input = findChild(window.frame.sidebar, "searchField").input;
            const field = input.parent;
            wait(10);
            verify(!input.activeFocus);
            verify(!field.focusAllowed);
            // Taking the focus by itself is refused.
            input.forceActiveFocus();
            wait(10);
            verify(!input.activeFocus);
            testClock.advance(999);
            verify(!field.focusAllowed);
            testClock.advance(1);
            verify(field.focusAllowed);
            window.close();

            const again = open(settingsWindow);
            const input2 = findChild(again.frame.sidebar, "searchField").input;
            wait(10);
            mouseClick(input2);
            verify(input2.activeFocus);
            again.close();

            const third = open(settingsWindow);
            const input3 = findChild(third.frame.sidebar, "searchField").input;
            wait(10);
            keyClick(Qt.Key_F, Qt.ControlModifier);
            verify(input3.activeFocus);
            // Return runs the search's submit even when empty: nothing is found, nothing changes.
            const before = third.frame.frameState.selection;
            keyClick(Qt.Key_Return);
            compare(third.frame.frameState.selection, before);
            third.close();
        }
    }
}
