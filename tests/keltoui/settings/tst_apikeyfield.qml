import QtQuick
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 700
    height: 400

    Component {
        id: fieldComponent
        SettingsForm {
            width: 700
            height: 400
            property alias field: field
            SettingsSection {
                APIKeyField {
                    id: field
                    title: "Soniox"
                    account: "soniox"
                    companion: "tarnello"
                    purpose: Companions.purpose("soniox")
                }
            }
        }
    }

    Component {
        id: noteComponent
        CompanionNote {
            width: 500
            companion: "tarnello"
            shared: "Begriffe und Füllwörter teilen veskara_ und tarnello. Was du hier änderst, gilt sofort in beiden Apps."
            missing: Companions.pitch("tarnello") + " Installiert nutzt es dieselben Begriffe und Füllwörter."
        }
    }

    TestCase {
        name: "APIKeyField"
        when: windowShown

        function init() {
            keyring.clear("soniox");
            keyring.setCompanionInstalled(false);
        }

        function make() {
            const form = createTemporaryObject(fieldComponent, root);
            return form.field;
        }
        function child(field, name) {
            return findChild(field, name);
        }
        // Clicks a control of the field once the rows around it have been laid out anew.
        function click(field, name) {
            const item = child(field, name);
            for (let p = item.parent; p; p = p.parent)
                waitForItemPolished(p);
            mouseClick(item);
        }
        function paste(field, text) {
            click(field, "secureField");
            for (const ch of text)
                keyClick(ch);
        }

        function test_aSavedKeyIsShownMaskedAndRemovingDeletesTheItem() {
            const field = make();
            const save = child(field, "save");
            verify(child(field, "secureField").visible);
            verify(!save.enabled);
            click(field, "secureField");
            keyClick(Qt.Key_Return); // nothing typed: nothing stored
            compare(keyring.count("soniox"), 0);

            paste(field, " sk-test-4711 ");
            verify(save.enabled);
            click(field, "save");
            compare(keyring.secret(keyring.sharedService, "soniox"), "sk-test-4711");
            verify(!child(field, "secureField").visible);
            compare(child(field, "maskedKey").text, "\u2022".repeat(10) + "711");
            compare(child(field, "secureField").text, "");
            verify(!child(field, "ownKey").parent.parent.visible); // sibling not installed

            // Replacing shows the masked field with the caret in it; cancelling goes back.
            click(field, "replace");
            verify(child(field, "secureField").visible);
            tryVerify(() => child(field, "secureField").activeFocus);
            paste(field, "zzz");
            click(field, "cancel");
            verify(!child(field, "secureField").visible);
            compare(keyring.secret(keyring.sharedService, "soniox"), "sk-test-4711");

            click(field, "remove");
            const confirm = child(field, "confirmRemove");
            tryVerify(() => confirm.opened);
            compare(findChild(confirm.contentItem, "removeMessage").text,
                    "Der Schlüssel wird aus dem Schlüsselbund gelöscht.");
            mouseClick(findChild(confirm.contentItem, "confirmRemoveButton"));
            tryVerify(() => !confirm.visible);
            compare(keyring.count("soniox"), 0);
            verify(child(field, "secureField").visible);
        }

        function test_withTheSiblingTheKeyIsSharedUnlessThisApplicationKeepsItsOwn() {
            keyring.setCompanionInstalled(true);
            const field = make();
            compare(child(field, "purpose").text,
                    "Für die Live-Transkription und die Sprechertrennung nach dem Meeting. In tarnello. gilt derselbe Schlüssel.");
            verify(!child(field, "ownKey").parent.parent.visible); // no key yet
            paste(field, "sk-shared-111");
            keyClick(Qt.Key_Return);
            compare(keyring.secret(keyring.sharedService, "soniox"), "sk-shared-111");
            const ownKey = child(field, "ownKey");
            verify(ownKey.parent.parent.visible);
            compare(ownKey.text, "veskara_ mit eigenem Schlüssel");
            verify(!ownKey.checked);
            mouseClick(findChild(ownKey, "track"));
            verify(ownKey.checked);
            compare(keyring.secret(keyring.ownService, "soniox"), "sk-shared-111");

            click(field, "remove");
            const confirm = child(field, "confirmRemove");
            tryVerify(() => confirm.opened);
            compare(findChild(confirm.contentItem, "removeMessage").text,
                    "Der eigene Schlüssel von veskara_ wird gelöscht; danach gilt wieder der gemeinsame.");
            // Escape closes the question without a change.
            keyClick(Qt.Key_Escape);
            tryVerify(() => !confirm.visible);
            verify(!field.keyState.confirmRemove);
            compare(keyring.secret(keyring.ownService, "soniox"), "sk-shared-111");
        }

        function test_theCompanionNoteReadsByWhetherTheSiblingIsInstalled() {
            const missing = createTemporaryObject(noteComponent, root);
            compare(findChild(missing, "noteText").text,
                    "tarnello. ist Diktieren per Taste, in jeder App. Installiert nutzt es dieselben Begriffe und Füllwörter.");
            const link = findChild(missing, "companionLink");
            verify(link.visible);
            compare(link.title, "tarnello. ansehen");
            // The interface is German (the start-up's default locale), so is the page.
            compare(link.url.toString(), "https://kelto.app/de/tarnello/");

            keyring.setCompanionInstalled(true);
            const installed = createTemporaryObject(noteComponent, root);
            compare(findChild(installed, "noteText").text,
                    "Begriffe und Füllwörter teilen veskara_ und tarnello. Was du hier änderst, gilt sofort in beiden Apps.");
            verify(!findChild(installed, "companionLink").visible);
        }
    }
}
