import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

// The sync section in every phase over real controllers: off, connecting, on with the new
// code's sheet, waiting with the code entry, a request approved from the row, removed; and the
// emergency-code sheet's PDF read back with pdfinfo and pdftotext.
Item {
    id: root
    width: 720
    height: 900

    Component {
        id: sectionComponent
        SyncSection { width: 640 }
    }

    TestCase {
        name: "SyncSection"
        when: windowShown
        property int account: 0

        function makeSection(controller) {
            return createTemporaryObject(sectionComponent, root, {sync: controller});
        }
        function child(item, name) {
            const found = findChild(item, name);
            verify(found !== null, name);
            return found;
        }
        function shot(item, name) {
            if (harness.shots().length === 0)
                return;
            const image = grabImage(item);
            image.save(harness.shots() + "/" + name + ".png");
        }
        function typeText(text) {
            for (let i = 0; i < text.length; ++i)
                keyClick(text[i]);
        }
        function newAccount() {
            account += 1;
            return "acct" + account;
        }
        function turnOnFirst(lid) {
            const a = harness.side("a", lid);
            a.turnOn();
            tryVerify(() => a.phase === 3 && !a.busy, 30000);
            return a;
        }

        function test_off_shows_the_summary_and_the_switch() {
            const a = harness.side("a", newAccount());
            const section = makeSection(a);
            compare(section.header, "Auf all deinen Geräten");
            verify(child(section, "syncSwitchRow").visible);
            compare(child(section, "syncSwitch").checked, false);
            verify(child(section, "summary").text.startsWith("Meetings, Personen, Aufgaben und Vorlagen"));
            verify(!child(section, "onRow").visible);
            verify(!child(section, "problemRow").visible);
            shot(section, "off");
        }

        function test_switching_on_connects_then_shows_the_code_sheet_once() {
            const a = harness.side("a", newAccount());
            const section = makeSection(a);
            const sw = child(section, "syncSwitch");
            sw.flip();
            compare(a.phase, 1);
            verify(child(section, "connectingRow").visible);
            compare(sw.checked, true);
            compare(sw.enabled, false);
            shot(section, "connecting");
            tryVerify(() => a.phase === 3, 30000);
            const sheet = child(section, "codeSheet");
            tryVerify(() => sheet.opened, 60000);
            compare(child(sheet, "code").text, a.codeToSave);
            compare(a.codeToSave.length, 29);
            // Escape does not throw away a code that is not confirmed as kept.
            const code = a.codeToSave;
            keyClick(Qt.Key_Escape);
            wait(50);
            verify(sheet.opened);
            compare(a.codeToSave, code);
            shot(root, "codesheet");
            if (harness.shots().length > 0) {
                Tokens.apply("dark");
                wait(100);
                shot(root, "codesheet-dark");
                Tokens.apply("light");
                wait(100);
            }
            const done = child(sheet, "done");
            compare(done.enabled, false);
            child(sheet, "stored").flip();
            compare(done.enabled, true);
            child(sheet, "stored").flip();
            compare(done.enabled, false);
            child(sheet, "stored").flip();
            mouseClick(done);
            compare(a.codeToSave, "");
            tryVerify(() => !sheet.visible, 60000);
            verify(child(section, "onRow").visible);
            tryVerify(() => child(section, "lastSynced").text === "Zuletzt abgeglichen: gerade eben", 30000);
            verify(child(section, "renewRow").visible);
            shot(section, "on");

            // Renewal asks first, then shows the new code.
            mouseClick(child(section, "renew"));
            verify(section.confirmRenew);
            const dialog = child(section, "renewDialog");
            tryVerify(() => dialog.opened, 60000);
            shot(root, "renewdialog");
            mouseClick(child(dialog, "confirmRenew"));
            tryVerify(() => a.codeToSave.length === 29, 30000);
            tryVerify(() => sheet.opened, 60000);
            sheet.close();
            tryCompare(a, "codeToSave", "", 60000);
        }

        function test_waiting_device_enters_the_code() {
            const lid = newAccount();
            const a = turnOnFirst(lid);
            const code = a.codeToSave;
            a.codeSaved();
            const b = harness.side("b", lid);
            const section = makeSection(b);
            b.turnOn();
            tryVerify(() => b.phase === 2 && !b.busy, 30000, "phase " + b.phase + " " + b.problem);
            compare(section.header, "Mit deinen anderen Geräten verbinden");
            verify(!child(section, "syncSwitchRow").visible);
            verify(child(section, "waitingRow").visible);
            tryVerify(() => child(section, "ownCode").visible, 60000);
            verify(child(section, "ownCode").text.indexOf(b.ownCode) > 0);

            mouseClick(child(section, "enterCode"));
            verify(section.enteringCode);
            const field = child(section, "codeField");
            const connect = child(section, "connect");
            field.forceActiveFocus();
            field.text = code.slice(0, 24);
            field.textEdited();
            compare(connect.enabled, false);
            field.text = "ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ";
            field.textEdited();
            compare(connect.enabled, true);
            mouseClick(connect);
            tryVerify(() => child(section, "problem").text === "Der Notfall-Code stimmt nicht.", 30000);
            compare(b.phase, 2);
            compare(field.text, "ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ");
            shot(section, "waiting");
            field.text = code;
            field.textEdited();
            field.forceActiveFocus();
            keyClick(Qt.Key_Return);
            tryVerify(() => b.phase === 3, 30000);
            verify(child(section, "syncSwitchRow").visible);
            verify(!child(section, "problemRow").visible);
        }

        function test_request_row_allows_the_waiting_device() {
            const lid = newAccount();
            const a = turnOnFirst(lid);
            a.codeSaved();
            const b = harness.side("b", lid);
            b.turnOn();
            tryVerify(() => b.phase === 2 && b.ownCode.length > 0, 30000);
            const section = makeSection(a);
            tryVerify(() => findChild(section, "request0") !== null, 30000);
            const row = child(section, "request0");
            verify(child(row, "allow") !== null);
            // The row names the device's platform; the code is typed from the waiting device.
            verify(row.title === "„linux“ möchte sich verbinden.", row.title);
            shot(section, "request");
            // "Erlauben" alone gives nothing: the user first types the code the new device shows.
            mouseClick(child(row, "allow"));
            verify(child(row, "confirmation").visible);
            compare(b.ownCode.length, 23);
            const field = child(row, "deviceCodeField");
            compare(child(row, "confirmAllow").enabled, false);
            // A typo is caught before anything is sent.
            field.forceActiveFocus();
            // Another check symbol: a typo elsewhere can pass the check (1 in 32).
            const last = b.ownCode.length - 1;
            const wrong = b.ownCode.substring(0, last) + (b.ownCode[last] === "A" ? "B" : "A");
            typeText(wrong.toLowerCase());
            compare(child(row, "confirmAllow").enabled, true);
            shot(section, "request-confirm");
            mouseClick(child(row, "confirmAllow"));
            tryVerify(() => a.problem.indexOf("Der Code stimmt nicht.") === 0, 60000, a.problem);
            compare(a.requests.count, 1);
            mouseClick(child(row, "confirmCancel"));
            verify(!child(row, "confirmation").visible);
            mouseClick(child(row, "allow"));
            field.forceActiveFocus();
            typeText(b.ownCode.toLowerCase());
            mouseClick(child(row, "confirmAllow"));
            tryVerify(() => findChild(section, "request0") === null, 30000);
            harness.advance(b, 5000);
            tryVerify(() => b.phase === 3, 30000);
        }

        function test_members_show_whom_this_device_shares_with() {
            const lid = newAccount();
            const a = turnOnFirst(lid);
            a.codeSaved();
            const b = harness.side("b", lid);
            b.turnOn();
            tryVerify(() => b.phase === 2, 30000, "phase " + b.phase + " " + b.problem);
            a.refreshDevices();
            tryVerify(() => a.requests.count === 1, 30000);
            a.allowWithCode(0, b.ownCode);
            tryVerify(() => a.requests.count === 0, 30000);
            // Approved but not yet in: the new device has not taken its keys.
            a.refreshDevices();
            tryVerify(() => a.members.count === 1, 30000);
            const section = makeSection(a);
            tryVerify(() => findChild(section, "member0") !== null, 30000);
            compare(findChild(section, "member1"), null);
            compare(child(child(section, "member0"), "memberDetail").text,
                    "Nicht bestätigt. Dieses Gerät teilt nichts mit ihm.");
            harness.advance(b, 5000);
            tryVerify(() => b.phase === 3, 30000);
            a.refreshDevices();
            // The rows are made anew with each list: looked up each time. Named once the new
            // device has sealed its name.
            const detail = () => findChild(findChild(section, "member0"), "memberDetail");
            tryVerify(() => {
                a.refreshDevices();
                wait(100);
                return detail() !== null && detail().text === "Gleicht mit diesem Gerät ab." &&
                       detail().Accessible.name === "Rechner " + lid + "-b: Gleicht mit diesem Gerät ab.";
            }, 30000);
            shot(section, "members");
        }

        function test_removed_device_is_told_and_can_switch_on_again() {
            const lid = newAccount();
            const a = turnOnFirst(lid);
            a.codeSaved();
            const b = harness.side("b", lid);
            b.turnOn();
            tryVerify(() => b.phase === 2, 30000, "phase " + b.phase + " " + b.problem);
            a.refreshDevices();
            tryVerify(() => a.requests.count === 1, 30000);
            a.allowWithCode(0, b.ownCode);
            tryVerify(() => a.requests.count === 0, 30000);
            harness.advance(b, 5000);
            tryVerify(() => b.phase === 3, 30000);
            const section = makeSection(b);
            harness.remove(a, b);
            b.syncNow();
            tryVerify(() => b.phase === 4, 30000);
            compare(child(section, "syncSwitch").checked, false);
            compare(child(section, "summary").text,
                    "Dieses Gerät wurde getrennt. Schalte Sync ein, um es neu zu verbinden.");
            compare(child(section, "problem").text,
                    "Dieses Gerät wurde entfernt. Verbinde es neu, um weiter abzugleichen.");
            shot(section, "removed");
            // Switching on again registers anew and waits for approval.
            child(section, "syncSwitch").flip();
            tryVerify(() => b.phase === 2 && !b.busy, 30000, "phase " + b.phase + " " + b.problem);
            // The old membership's keys are gone: the poll does not pass without an approval.
            harness.advance(b, 5000);
            wait(300);
            compare(b.phase, 2);
        }

        function test_code_sheet_writes_a_pdf_page() {
            const sheet = createTemporaryObject(Qt.createComponent("qrc:/qt/qml/KeltoUI/EmergencyCodeSheet.qml"),
                                                root, {code: "ABCDE-FGHJK-MNPQR-STVWX-YZ012"});
            verify(sheet !== null);
            sheet.open();
            const exporter = child(sheet, "exporter");
            exporter.launches = false;
            mouseClick(child(sheet, "copy"));
            compare(exporter.note, "Kopiert.");
            mouseClick(child(sheet, "passwords"));
            verify(exporter.note.startsWith("Der Code ist kopiert."));
            const path = harness.file("code.pdf");
            verify(exporter.writePdf(sheet.code, path));
            if (harness.shots().length > 0)
                harness.run("pdftoppm", ["-png", "-r", "60", "-singlefile", path, harness.shots() + "/pdfpage"]);
            compare(exporter.note, "Als PDF gesichert.");
            compare(harness.permissions(path) & 0x0777, 0x0600);
            const info = harness.run("pdfinfo", [path]);
            verify(/Page size:\s+595 x 842 pts/.test(info), info);
            verify(/Pages:\s+1\n/.test(info), info);
            const text = harness.run("pdftotext", [path, "-"]);
            verify(text.indexOf("ABCDE-FGHJK-MNPQR-STVWX-YZ012") >= 0, text);
            verify(text.indexOf("Dein Notfall-Code") >= 0, text);
            verify(text.indexOf("Gut aufbewahren, nicht weitergeben.") >= 0, text);
            verify(!exporter.writePdf(sheet.code, harness.file("missing/folder/code.pdf")));

            // A page that does not reach the disk whole is no saved code.
            mouseClick(child(sheet, "copy"));
            harness.limitFileSize(2048);
            const cut = harness.file("cut.pdf");
            const written = exporter.writePdf(sheet.code, cut);
            harness.limitFileSize(0);
            verify(!written);
            compare(exporter.note, "Kopiert.");
            verify(!harness.exists(cut));
        }
    }
}
