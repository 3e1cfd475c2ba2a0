import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import Veskara
import PanelKit

// The setup pane's detection rows over the meeting watcher: automatic recording only after the
// confirmation, the other modes at once, and the ignored applications.
Item {
    id: root
    width: 700
    height: 600

    Component {
        id: sectionComponent
        DetectionSettingsSection { width: 600 }
    }

    TestCase {
        name: "DetectionSettings"
        when: windowShown

        property var section

        function init() {
            PanelKit.reset(false);
            PanelKit.forgetConsent();
        }
        function make() {
            section = createTemporaryObject(sectionComponent, root);
            verify(section);
        }
        function child(name) {
            return findChild(section, name);
        }
        function picker() {
            return findChild(child("detectionPicker"), "choice");
        }
        // As a click in the pop-up does: the box moves to the choice, then reports it.
        function choose(index) {
            const box = picker();
            box.currentIndex = index;
            box.activated(index);
        }

        function test_automaticNeedsConfirmation() {
            make();
            const box = picker();
            compare(box.count, 3);
            compare(box.textAt(0), "Aus");
            compare(box.textAt(1), "Nur fragen");
            compare(box.textAt(2), "Automatisch aufnehmen");
            compare(box.currentText, "Nur fragen");
            choose(2);
            const dialog = child("confirmAutomatic");
            verify(dialog);
            tryVerify(() => dialog.opened);
            compare(PanelKit.mode(), "ask");
            compare(box.currentText, "Nur fragen");
            mouseClick(findChild(dialog, "cancel"));
            tryVerify(() => !dialog.visible);
            compare(PanelKit.mode(), "ask");
            verify(!PanelKit.stored("recordingConsentConfirmed"));

            choose(2);
            tryVerify(() => dialog.opened);
            mouseClick(findChild(dialog, "switchOn"));
            tryVerify(() => !dialog.visible);
            compare(PanelKit.mode(), "automatic");
            compare(PanelKit.stored("meetingDetection"), "automatic");
            verify(PanelKit.stored("recordingConsentConfirmed"));
            compare(box.currentText, "Automatisch aufnehmen");

            // Away from automatic needs no confirmation.
            choose(0);
            compare(PanelKit.mode(), "off");
            verify(!dialog.visible);
            choose(1);
            compare(PanelKit.mode(), "ask");
            compare(box.currentText, "Nur fragen");
        }

        function test_ignoredApplications() {
            make();
            verify(!child("ignoredRow").visible);
            PanelKit.setIgnored(["Zoom", "Slack", "Zoom"]);
            tryVerify(() => child("ignoredRow").visible);
            const again = [];
            const collect = item => {
                if (item.objectName === "detectAgain") again.push(item);
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i]);
            };
            collect(child("ignoredRow"));
            compare(again.length, 3);
            again[0].clicked();
            compare(PanelKit.ignored(), ["Slack"]);
            compare(PanelKit.stored("meetingDetectionIgnored"), ["Slack"]);
            tryVerify(() => child("ignoredRow").visible);
            PanelKit.setIgnored([]);
            tryVerify(() => !child("ignoredRow").visible);
        }
    }
}
