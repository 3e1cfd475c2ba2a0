import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    width: 640
    height: 520

    ZenthSignInSheet {
        id: signInSheet
        zenth: account.zenth
    }
    ZenthDeleteAccountSheet {
        id: deleteSheet
        zenth: account.zenth
    }
    ZenthProblemLine {
        id: line
        width: 200
    }

    TestCase {
        name: "ZenthSheets"
        when: windowShown

        function init() {
            signInSheet.close();
            deleteSheet.close();
            tryVerify(() => !signInSheet.visible && !deleteSheet.visible);
            account.reset();
        }

        function child(sheet, name) {
            return findChild(sheet.contentItem, name);
        }

        function type(text) {
            for (const ch of text)
                keyClick(ch);
        }

        function openSignIn() {
            account.zenth.showSignIn = true;
            tryVerify(() => signInSheet.opened);
            tryVerify(() => child(signInSheet, "email").activeFocus);
        }

        function wrongCode(code) {
            return code === "000000" ? "111111" : "000000";
        }

        function test_signInByMailedCode() {
            openSignIn();
            type("ada@example.org");
            compare(signInSheet.flow.email, "ada@example.org");
            mouseClick(child(signInSheet, "requestCode"));
            tryVerify(() => signInSheet.askingCode);
            verify(child(signInSheet, "explanation").text.indexOf("ada@example.org") >= 0);
            verify(!child(signInSheet, "email").visible);
            tryVerify(() => child(signInSheet, "code").activeFocus);
            const code = account.mailCode("ada@example.org");
            compare(code.length, 6);

            // A wrong code: the service's refusal in German, inside the open sheet.
            type(wrongCode(code));
            keyClick(Qt.Key_Return);
            tryCompare(findChild(child(signInSheet, "problem"), "problemText"), "text",
                       "Der Code stimmt nicht. Noch 2 Versuche.");
            verify(child(signInSheet, "problem").visible);
            verify(signInSheet.opened);
            verify(!account.zenth.hasAccount);

            // The right code signs in and closes the sheet.
            child(signInSheet, "code").selectAll();
            type(code);
            mouseClick(child(signInSheet, "signIn"));
            tryVerify(() => account.zenth.hasAccount);
            compare(account.zenth.accountEmail, "ada@example.org");
            tryVerify(() => !signInSheet.visible);
            verify(!account.zenth.showSignIn);
        }

        function test_refusedAddressStaysOnTheAddress() {
            openSignIn();
            verify(!child(signInSheet, "requestCode").enabled);
            type("ada");
            keyClick(Qt.Key_Return);
            tryCompare(findChild(child(signInSheet, "problem"), "problemText"), "text",
                       "Diese E-Mail-Adresse ist ungültig.");
            verify(!signInSheet.askingCode);
            verify(child(signInSheet, "email").visible);
        }

        function test_otherAddressAndEscape() {
            openSignIn();
            type("ada@example.org");
            keyClick(Qt.Key_Return);
            tryVerify(() => signInSheet.askingCode);
            mouseClick(child(signInSheet, "changeAddress"));
            verify(!signInSheet.askingCode);
            compare(signInSheet.flow.email, "ada@example.org");
            // Escape closes the sheet and clears the flag; opening again starts empty.
            keyClick(Qt.Key_Escape);
            tryVerify(() => !signInSheet.visible);
            verify(!account.zenth.showSignIn);
            account.zenth.showSignIn = true;
            tryVerify(() => signInSheet.opened);
            compare(signInSheet.flow.email, "");
            compare(child(signInSheet, "email").text, "");
        }

        function test_deleteAccountWithMailedCode() {
            verify(account.signIn("ada@example.org"));
            account.zenth.showDeleteAccount = true;
            tryVerify(() => deleteSheet.opened);
            verify(child(deleteSheet, "explanation").text.indexOf("ada@example.org") >= 0);
            mouseClick(child(deleteSheet, "requestCode"));
            tryVerify(() => deleteSheet.askingCode);
            tryVerify(() => child(deleteSheet, "code").activeFocus);
            const code = account.mailCode("ada@example.org");

            type(wrongCode(code));
            keyClick(Qt.Key_Return);
            tryCompare(findChild(child(deleteSheet, "problem"), "problemText"), "text",
                       "Der Code stimmt nicht. Noch 2 Versuche.");
            verify(deleteSheet.opened);
            verify(account.zenth.hasAccount);

            child(deleteSheet, "code").selectAll();
            type(code);
            mouseClick(child(deleteSheet, "delete"));
            tryVerify(() => !account.zenth.hasAccount);
            tryVerify(() => !deleteSheet.visible);
            verify(!account.zenth.showDeleteAccount);
        }

        function test_deleteSheetClearsItsFlagWhenCancelled() {
            verify(account.signIn("ada@example.org"));
            account.zenth.showDeleteAccount = true;
            tryVerify(() => deleteSheet.opened);
            mouseClick(child(deleteSheet, "cancel"));
            tryVerify(() => !deleteSheet.visible);
            verify(!account.zenth.showDeleteAccount);
            verify(account.zenth.hasAccount);
        }

        function test_problemLineShowsNothingWithoutText() {
            line.text = "";
            verify(!line.visible);
            compare(line.implicitHeight, 0);
            line.text = "Keine Verbindung zum Server. Später noch einmal versuchen.";
            verify(line.visible);
            verify(line.implicitHeight > 0);
            const label = findChild(line, "problemText");
            compare(label.color, Tokens.ink);
            compare(label.font.pixelSize, 12);
            // Given a width, a long text wraps instead of running past it.
            verify(label.width <= 200);
            verify(label.lineCount > 1);
        }
    }
}
