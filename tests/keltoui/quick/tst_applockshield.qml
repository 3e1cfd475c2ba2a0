import QtQuick
import QtQuick.Controls
import QtQuick.Window
import QtTest
import TestWaits
import KeltoUI
import ShellTestKit

// What lies outside the covered content: pop-ups on the window's overlay layer, shortcuts of the
// window (inside the cover and beside it, as the main window's menu commands are) and modal
// dialogs. None of them may reach the user while the lock is closed.
Item {
    id: root
    width: 600
    height: 400

    property AppLock lock: ShellTestKit.makeLock(false)
    property int opens: 0
    property int settingsOpened: 0
    property int returns: 0
    property int picks: 0

    // Beside the cover, like the main window's Ctrl+O and Ctrl+,.
    Shortcut {
        sequence: "Ctrl+O"
        onActivated: root.opens += 1
    }

    AppLockCover {
        id: cover
        anchors.fill: parent
        lock: root.lock
        Item {
            anchors.fill: parent
            Shortcut {
                sequence: "Ctrl+,"
                onActivated: root.settingsOpened += 1
            }
            Shortcut {
                sequence: "Return"
                onActivated: root.returns += 1
            }
            Menu {
                id: menu
                MenuItem {
                    text: "In den Papierkorb"
                    onTriggered: root.picks += 1
                }
            }
            // A picker with a search field of its own, like the speaker picker.
            Popup {
                id: picker
                modal: true
                focus: true
                width: 200
                height: 120
                TextField {
                    id: search
                    objectName: "search"
                    anchors.fill: parent
                    focus: true
                }
            }
            Loader {
                id: rowLoader
                sourceComponent: Item {
                    property alias popup: nested
                    Popup {
                        id: nested
                        width: 50
                        height: 50
                    }
                }
            }
        }
    }
    Window {
        id: dialog
        modality: Qt.ApplicationModal
        width: 120
        height: 80
    }

    TestCase {
        name: "AppLockShield"
        when: windowShown

        function overlay() {
            return cover.Overlay.overlay;
        }
        function openAll() {
            menu.open();
            picker.open();
            rowLoader.item.popup.open();
            tryVerify(() => menu.opened && picker.opened && rowLoader.item.popup.opened);
        }
        function lockNow() {
            root.lock.lock();
            verify(root.lock.isLocked);
            if (root.lock.awaitingPassword) root.lock.cancelPassword();
        }
        function unlockNow() {
            root.lock.unlock();
            root.lock.submitPassword("pw");
            ShellTestKit.answer("confirmed");
            tryVerify(() => !root.lock.isLocked);
        }
        function initTestCase() {
            root.lock.setEnabled(true);
            root.lock.submitPassword("pw");
            ShellTestKit.answer("confirmed");
            tryVerify(() => root.lock.isEnabled && !root.lock.isLocked);
        }
        function cleanup() {
            if (root.lock.isLocked) unlockNow();
            for (const p of [menu, picker, rowLoader.item.popup]) p.close();
            dialog.close();
            root.Window.window.requestActivate();
            tryVerify(() => root.Window.window.active);
            root.opens = root.settingsOpened = root.returns = root.picks = 0;
        }

        function test_everyPopupClosesWhenTheLockCloses() {
            openAll();
            lockNow();
            tryVerify(() => !menu.opened && !picker.opened && !rowLoader.item.popup.opened);
            verify(!overlay().visible);
            // Nothing comes back with the opening of the lock; the layer works again.
            unlockNow();
            verify(overlay().visible && overlay().enabled);
            wait(50);
            verify(!menu.visible && !picker.visible && !rowLoader.item.popup.visible);
            menu.open();
            tryVerify(() => menu.opened);
        }

        function test_noPopupOpensWhileLocked() {
            lockNow();
            for (const p of [menu, picker, rowLoader.item.popup]) {
                p.open();
                tryVerify(() => !p.opened);
            }
            unlockNow();
            wait(50);
            verify(!menu.visible && !picker.visible && !rowLoader.item.popup.visible);
            compare(root.picks, 0);
        }

        function test_noShortcutActsWhileLocked() {
            lockNow();
            keyClick(Qt.Key_O, Qt.ControlModifier);
            keyClick(Qt.Key_Comma, Qt.ControlModifier);
            compare(root.opens, 0);
            compare(root.settingsOpened, 0);
            // The same keys act once the lock is open: the check can see them at all.
            unlockNow();
            keyClick(Qt.Key_O, Qt.ControlModifier);
            keyClick(Qt.Key_Comma, Qt.ControlModifier);
            compare(root.opens, 1);
            compare(root.settingsOpened, 1);
        }

        function test_keysOfCoveredShortcutsReachThePasswordField() {
            lockNow();
            const screen = findChild(cover, "lockScreen");
            mouseClick(findChild(screen, "unlock"));
            const field = findChild(screen, "password");
            tryVerify(() => field.visible && field.activeFocus);
            for (const ch of "pw") keyClick(ch);
            keyClick(Qt.Key_Return);
            compare(root.returns, 0);
            compare(ShellTestKit.lastPassword, "pw");
            ShellTestKit.answer("confirmed");
            tryVerify(() => !root.lock.isLocked);
        }

        function test_theLockScreenKeepsTheFocusFromAClosingPicker() {
            picker.open();
            tryVerify(() => search.activeFocus);
            lockNow();
            tryVerify(() => !picker.visible);
            wait(100);
            verify(!search.activeFocus);
            keyClick("x");
            compare(search.text, "");
            verify(findChild(cover, "lockScreen").activeFocus);
        }

        function test_thePasswordPromptKeepsTheFocusFromAClosingPicker() {
            picker.open();
            tryVerify(() => search.activeFocus);
            root.lock.lock();
            // The lock screen asks for the password by itself; the picker closes after it came up.
            tryVerify(() => root.lock.awaitingPassword && !picker.visible);
            wait(100);
            const field = findChild(findChild(cover, "lockScreen"), "password");
            verify(field.activeFocus);
            for (const ch of "pw") keyClick(ch);
            keyClick(Qt.Key_Return);
            compare(search.text, "");
            compare(ShellTestKit.lastPassword, "pw");
            ShellTestKit.answer("confirmed");
            tryVerify(() => !root.lock.isLocked);
        }

        function test_modalDialogsCloseAndStayClosed() {
            dialog.show();
            tryVerify(() => dialog.visible);
            lockNow();
            tryVerify(() => !dialog.visible);
            dialog.show();
            tryVerify(() => !dialog.visible);
            unlockNow();
            dialog.show();
            wait(50);
            verify(dialog.visible);
        }
    }
}
