import QtQuick
import QtTest
import TestWaits
import KeltoUI
import ShellTestKit

Item {
    id: root
    width: 700
    height: 420

    property AppLock lock: ShellTestKit.makeLock(true)
    property int contentClicks: 0

    // Two covered windows over one lock (main and settings), and the menu-bar panel's compact cover.
    AppLockCover {
        id: main
        width: 340
        height: 300
        lock: root.lock
        Rectangle {
            objectName: "content"
            anchors.fill: parent
            color: "magenta"
            MouseArea {
                anchors.fill: parent
                onClicked: root.contentClicks += 1
            }
        }
    }
    AppLockCover {
        id: settings
        x: 350
        width: 340
        height: 300
        lock: root.lock
        Item {}
    }
    AppLockCover {
        id: panel
        y: 310
        width: 300
        height: 110
        lock: root.lock
        prompts: false
        compact: true
        Item {}
    }
    SignalSpy { id: prompts; target: root.lock; signalName: "awaitingPasswordChanged" }

    TestCase {
        name: "AppLockCover"
        when: windowShown

        function screen(cover) {
            return findChild(cover, "lockScreen");
        }
        function type(text) {
            for (const ch of text) keyClick(ch);
        }
        function relock() {
            if (root.lock.awaitingPassword) root.lock.cancelPassword();
            if (!root.lock.isLocked) root.lock.lock();
            tryVerify(() => screen(main) !== null);
        }

        function test_1_launchLockedPromptsOnceAcrossWindows() {
            verify(root.lock.isLocked);
            verify(screen(main) !== null);
            verify(screen(settings) !== null);
            verify(!findChild(main, "coveredContent").visible);
            // Two full covers prompted by themselves, the compact one not: one prompt in all.
            compare(Qt.application.state, Qt.ApplicationActive);
            verify(root.lock.awaitingPassword);
            compare(prompts.count, 1);
            compare(findChild(screen(main), "title").text, "veskara_ ist gesperrt");
            verify(!findChild(screen(main), "unlock").visible); // the prompt stands in its place
        }

        function test_2_coveredContentTakesNoClicks() {
            mouseClick(main, 30, 30);
            mouseClick(main, 170, 150);
            compare(root.contentClicks, 0);
        }

        function test_3_cancelLeavesNoTextAndNoNewPrompt() {
            const field = findChild(screen(main), "password");
            field.forceActiveFocus();
            type("abc");
            keyClick(Qt.Key_Escape);
            verify(!root.lock.awaitingPassword);
            verify(!root.lock.hasFailure);
            compare(field.text, "");
            compare(ShellTestKit.evaluations, 0);
            // This closing does not prompt by itself again.
            main.promptOnce();
            verify(!root.lock.awaitingPassword);
            // The button (or Return) does.
            const unlock = findChild(screen(main), "unlock");
            verify(unlock.visible && unlock.enabled);
            compare(unlock.symbol, "key.fill");
            screen(main).forceActiveFocus();
            keyClick(Qt.Key_Return);
            verify(root.lock.awaitingPassword);
        }

        function test_4_aRefusalShowsItsTextAfterTheDelay() {
            const field = findChild(screen(main), "password");
            tryVerify(() => field.visible);
            field.forceActiveFocus();
            type("falsch");
            keyClick(Qt.Key_Return);
            compare(ShellTestKit.lastPassword, "falsch");
            compare(field.text, "");
            ShellTestKit.answer("refused");
            const unlock = findChild(screen(main), "unlock");
            verify(!unlock.enabled); // the check is busy until its answer
            ShellTestKit.advance(1000);
            verify(unlock.enabled);
            const failure = findChild(screen(main), "failure");
            verify(failure.visible);
            compare(failure.text, "Entsperren hat nicht geklappt. Versuch es noch einmal.");

            // The field has gone, the keyboard stays with the lock: Return asks again, and the
            // password typed then is handed over with Return.
            tryVerify(() => screen(main).activeFocus || screen(settings).activeFocus, 60000, "a lock screen has the keyboard");
            keyClick(Qt.Key_Return);
            verify(root.lock.awaitingPassword);
            const fields = [findChild(screen(main), "password"), findChild(screen(settings), "password")];
            tryVerify(() => fields[0].activeFocus || fields[1].activeFocus, 60000, "a password field has the keyboard");
            type("Geheim 42");
            keyClick(Qt.Key_Return);
            compare(ShellTestKit.lastPassword, "Geheim 42");
            ShellTestKit.answer("refused");
            for (let i = 0; i < 30 && !unlock.enabled; ++i) ShellTestKit.advance(1000);
            verify(unlock.enabled);
            verify(!root.lock.awaitingPassword);
        }

        function test_5_thePasswordUncoversEveryWindow() {
            mouseClick(findChild(screen(settings), "unlock"));
            const field = findChild(screen(settings), "password");
            tryVerify(() => field.visible);
            field.forceActiveFocus();
            type("Geheim 42");
            keyClick(Qt.Key_Return);
            compare(ShellTestKit.lastPassword, "Geheim 42");
            ShellTestKit.answer("confirmed");
            verify(!root.lock.isLocked);
            tryVerify(() => screen(main) === null && screen(settings) === null && screen(panel) === null);
            verify(findChild(main, "coveredContent").visible);
            mouseClick(main, 30, 30);
            compare(root.contentClicks, 1);
        }

        function test_6_theCompactScreenNeverPromptsByItself() {
            prompts.clear();
            relock();
            const compact = screen(panel);
            verify(compact !== null);
            compare(findChild(compact, "symbol").size, 22);
            compare(findChild(compact, "title").font.pixelSize, 15);
            compare(findChild(screen(main), "symbol").size, 34);
            compare(findChild(screen(main), "title").font.pixelSize, 20);
            // A new closing: the full covers prompt once; the panel's cover never does.
            verify(root.lock.awaitingPassword);
            compare(prompts.count, 1);
            root.lock.cancelPassword();
            panel.promptOnce();
            verify(!root.lock.awaitingPassword);
            mouseClick(findChild(compact, "unlock"));
            verify(root.lock.awaitingPassword);
            // The prompt lies within the small screen, "Abbrechen" included.
            const prompt = findChild(compact, "prompt");
            const left = prompt.mapToItem(compact, 0, 0).x;
            verify(left >= 0 && left + prompt.width <= compact.width, "prompt from " + left + ", " + prompt.width + " wide");
            root.lock.cancelPassword();
        }
    }
}
