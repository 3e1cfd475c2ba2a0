import QtQuick
import QtTest
import TestWaits
import KeltoUI
import ShellTestKit

Item {
    id: root
    width: 560
    height: 900

    property AppLock lock: ShellTestKit.makeLock(false)

    Column {
        width: 520
        x: 20
        spacing: 16
        SenderNameSection {
            id: names
            width: parent.width
            first: "Ada"
            note: "So heißt du in Transkripten, bei den Teilnehmenden und in Zusammenfassungen. Mit „Du“ unterschreiben Mails mit dem Vornamen."
        }
        Loader {
            id: basicsLoader
            width: parent.width
            sourceComponent: AppBasicsSection {
                width: basicsLoader.width
                isBusy: root.busy
            }
        }
        AppLockSection {
            id: lockSection
            width: parent.width
            lock: root.lock
        }
    }
    property bool busy: false

    TestCase {
        name: "ShellSettings"
        when: windowShown

        function basics() {
            return basicsLoader.item;
        }
        // The search anchor of the settings row that holds `item`.
        function anchorOf(item) {
            for (let p = item; p; p = p.parent)
                if (p.anchorId !== undefined && p.anchorId.length > 0)
                    return p.anchorId;
            return "";
        }

        function row(name) {
            return findChild(basics(), name);
        }
        // Picks the entry with `title` from a picker row, as the user does in its menu.
        function pick(pickerRow, title) {
            const box = findChild(pickerRow, "choice");
            const index = pickerRow.choices.findIndex(c => c.title === title);
            verify(index >= 0, title);
            box.currentIndex = index;
            box.activated(index);
        }
        // The user flips a switch (its track takes the click).
        function flip(aSwitch) {
            findChild(aSwitch, "track").clicked();
        }
        function type(text) {
            for (const ch of text) keyClick(ch);
        }
        function reload() {
            basicsLoader.active = false;
            basicsLoader.active = true;
        }

        function init() {
            ShellTestKit.clearSettings();
            ShellTestKit.loginStatus = "notRegistered";
            ShellTestKit.loginFailure = "";
            ShellTestKit.available = true;
            root.busy = false;
            reload();
        }

        function test_basicRowsInOrderWithoutAppearance() {
            const titles = [row("presence").title, row("language").title];
            compare(titles, ["Anzeigen in", "Sprache der App"]);
            verify(!row("appearance").visible);
            verify(!row("restartRow").visible);
            compare(findChild(row("login"), "loginSwitch").text, "Bei der Anmeldung starten");
            compare(row("presence").choices.map(c => c.title), ["Taskleiste und Statusbereich", "Nur Statusbereich", "Nur Taskleiste"]);
            compare(row("language").choices.map(c => c.title), ["Wie das System", "Deutsch", "English"]);
            compare(row("presence").value, "both");
            // The settings search finds the anchored rows.
            compare(anchorOf(row("language")), "general.language");
            compare(anchorOf(row("presence")), "general.presence");
            compare(anchorOf(row("login")), "general.login");
            compare(anchorOf(findChild(lockSection, "lockSwitch")), "general.appLock");
            compare(anchorOf(findChild(names, "first")), "general.name");
        }

        function test_pickingTrayOnlyStoresAndApplies() {
            pick(row("presence"), "Nur Statusbereich");
            compare(ShellTestKit.setting("appPresence"), "menuBar");
            compare(ShellTestKit.platformCalls, ["accessory", "status item", "activate"]);
            compare(row("presence").value, "menuBar");
        }

        function test_languagePickAndRestartOffer() {
            pick(row("language"), "English");
            compare(ShellTestKit.setting("AppleLanguages"), ["en"]);
            verify(row("restartRow").visible);
            compare(findChild(row("restartRow"), "restart").enabled, true);
            root.busy = true; // a recording runs
            compare(findChild(row("restartRow"), "restart").enabled, false);
            pick(row("language"), "Wie das System");
            compare(ShellTestKit.setting("AppleLanguages"), undefined);
            verify(!row("restartRow").visible);
            // A section built after a pick starts from the picked language: no restart offer.
            pick(row("language"), "Deutsch");
            reload();
            compare(row("language").value, "de");
            verify(!row("restartRow").visible);
        }

        function test_appearanceRowWhenAsked() {
            basics().showsAppearance = true;
            verify(row("appearance").visible);
            compare(row("appearance").options.map(c => c.title), ["System", "Hell", "Dunkel"]);
        }

        function test_launchAtLogin() {
            const toggle = row("login");
            const sw = findChild(toggle, "loginSwitch");
            verify(!sw.checked);
            flip(sw);
            verify(sw.checked);
            compare(ShellTestKit.loginStatus, "enabled");
            verify(!findChild(toggle, "loginError").visible);

            ShellTestKit.loginFailure = "Zugriff verweigert";
            flip(sw);
            verify(sw.checked); // the service still reports it on
            const error = findChild(toggle, "loginError");
            verify(error.visible);
            compare(error.text, "Konnte nicht geändert werden: Zugriff verweigert");
            flip(sw);
            verify(!sw.checked);
            verify(!error.visible);

            ShellTestKit.loginStatus = "requiresApproval";
            reload();
            verify(findChild(row("login"), "loginSwitch").checked);
            verify(findChild(row("login"), "approvalRow").visible);
        }

        function test_lockSwitchWaitsForTheCheck() {
            const sw = findChild(lockSection, "lockSwitch");
            compare(findChild(lockSection, "sectionTitle").text, "App-Sperre");
            compare(sw.text, "App sperren");
            compare(findChild(lockSection, "footer").text,
                    "Fragt nach deinem Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm gesperrt wird. Aufnahme und Diktat laufen weiter.");
            verify(!findChild(lockSection, "delay").visible);

            // Cancelled: stays off, no text.
            flip(sw);
            verify(!sw.checked);
            verify(!sw.enabled);
            const prompt = findChild(lockSection, "prompt");
            verify(prompt.visible);
            mouseClick(findChild(prompt, "cancelPassword"));
            verify(!sw.checked && sw.enabled);
            verify(!findChild(lockSection, "failure").visible);

            // Confirmed: on, with the delay picker.
            flip(sw);
            findChild(prompt, "password").forceActiveFocus();
            type("pw");
            keyClick(Qt.Key_Return);
            ShellTestKit.answer("confirmed");
            verify(sw.checked);
            verify(root.lock.isEnabled && !root.lock.isLocked);
            const delay = findChild(lockSection, "delay");
            verify(delay.visible);
            compare(delay.choices.map(c => c.title), ["Sofort", "1 Minute", "5 Minuten", "15 Minuten", "1 Stunde"]);
            compare(delay.value, 60);
            pick(delay, "15 Minuten");
            compare(root.lock.delay, 900);
            compare(ShellTestKit.storedDelay(root.lock), 900);

            // Off at once, without a check.
            const evaluations = ShellTestKit.evaluations;
            flip(sw);
            verify(!sw.checked);
            compare(ShellTestKit.evaluations, evaluations);
            verify(!delay.visible);

            // Where no check can run, switching on shows why below the footer.
            ShellTestKit.available = false;
            flip(sw);
            verify(!sw.checked);
            const failure = findChild(lockSection, "failure");
            verify(failure.visible);
            compare(failure.text, "Dieses Gerät kann die Identität gerade nicht prüfen.");
            tryVerify(() => failure.mapToItem(lockSection, 0, 0).y
                             > findChild(lockSection, "footer").mapToItem(lockSection, 0, 0).y);
        }

        function test_senderNames() {
            compare(findChild(names, "first").title, "Vorname");
            compare(findChild(names, "last").title, "Nachname (optional)");
            compare(findChild(names, "last").prompt, "Nachname");
            findChild(names, "last").saved("Lovelace");
            compare(names.last, "Lovelace");
        }
    }
}
