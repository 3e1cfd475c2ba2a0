import QtQuick
import QtTest
import TestWaits
import KeltoUI

// The first-recording sheet and the consent settings over this run's own user defaults.
Item {
    id: root
    width: 700
    height: 900

    ConsentTexts { id: texts }
    RecordingConsentSheet { id: sheet }
    SignalSpy { id: confirmed; target: sheet; signalName: "confirm" }
    SignalSpy { id: cancelled; target: sheet; signalName: "cancel" }
    Component {
        id: settingsComponent
        ConsentAnnouncementSettings { width: 600 }
    }

    TestCase {
        name: "Consent"
        when: windowShown

        function findChild(item, name) {
            if (item.objectName === name) return item;
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name);
                if (found) return found;
            }
            if (item.contentItem) return findChild(item.contentItem, name);
            return null;
        }

        function init() {
            confirmed.clear();
            cancelled.clear();
            texts.setText("de", "");
            texts.setText("en", "");
            texts.cardEnabled = true;
            texts.autoCopy = false;
        }

        function test_returnConfirmsOnceEscapeCancels() {
            sheet.forceActiveFocus();
            keyClick(Qt.Key_Return);
            compare(confirmed.count, 1);
            compare(cancelled.count, 0);
            keyClick(Qt.Key_Escape);
            compare(cancelled.count, 1);
            mouseClick(findChild(sheet, "consentConfirm"));
            compare(confirmed.count, 2);
        }

        function test_theExampleFollowsTheOwnTextAndCopiesBare() {
            texts.setText("de", "Wir nehmen auf.");
            texts.setText("en", "We record.");
            const sentence = findChild(sheet, "exampleSentence");
            verify(sentence.text === "„Wir nehmen auf.“" || sentence.text === "„We record.“", sentence.text);
            const copy = findChild(sheet, "copySentence");
            compare(copy.text, "Kopieren");
            mouseClick(copy);
            compare(copy.text, "Kopiert");
        }

        function test_editorsStoreAndRestoreTheSuggestion() {
            const settings = createTemporaryObject(settingsComponent, root);
            const german = findChild(settings, "consentText-de");
            const restore = findChild(settings, "restore-de");
            compare(german.text, texts.defaultText("de"));
            compare(restore.visible, false);
            german.text = texts.defaultText("de") + " ";
            compare(restore.visible, true, "the editor differs by a blank");
            compare(texts.text("de"), texts.defaultText("de"), "while the stored key is removed");
            german.text = "";
            compare(texts.text("de"), texts.defaultText("de"));
            compare(restore.visible, true);
            german.text = "Eigener Text";
            compare(texts.text("de"), "Eigener Text");
            mouseClick(restore);
            compare(german.text, texts.defaultText("de"));
            compare(restore.visible, false);
        }

        function test_theAutomaticCopyWaitsForTheCard() {
            const settings = createTemporaryObject(settingsComponent, root);
            const card = findChild(settings, "consentCardSwitch");
            const auto = findChild(settings, "consentAutoCopySwitch");
            compare(card.checked, true);
            compare(auto.enabled, true);
            texts.cardEnabled = false;
            compare(auto.enabled, false);
        }
    }
}
