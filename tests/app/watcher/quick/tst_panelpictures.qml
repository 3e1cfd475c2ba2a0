import QtQuick
import QtTest
import TestWaits
import KeltoUI
import Veskara
import PanelKit

// Pictures of the panel for a person to look at, light and dark, only when VESKARA_SCREENSHOTS
// names a folder: idle with a detected meeting, recording, finishing, and locked idle and recording.
Item {
    id: root
    width: 700
    height: 800

    Component {
        id: panelComponent
        Rectangle {
            property alias content: panel
            width: panel.width + 40
            height: panel.height + 40
            color: "#9a9da3"
            LockableMenuBarPanel { id: panel; x: 20; y: 20; panelState: PanelKit.state }
        }
    }

    Component {
        id: settingsComponent
        Rectangle {
            width: 600
            height: section.implicitHeight + 40
            color: Tokens.paper
            DetectionSettingsSection { id: section; x: 20; y: 20; width: 560 }
        }
    }

    TestCase {
        name: "MenuPanelPictures"
        when: windowShown

        function picture(item, name) {
            for (const dark of [false, true]) {
                PanelKit.setDark(dark);
                wait(100);
                const image = grabImage(item);
                const path = PanelKit.pictureFolder + "/panel-" + name + (dark ? "-dark" : "-light") + ".png";
                image.save(path);
            }
            PanelKit.setDark(false);
        }

        function test_pictures() {
            if (PanelKit.pictureFolder.length === 0) skip("set VESKARA_SCREENSHOTS to make the pictures");
            PanelKit.reset(false);
            PanelKit.storeMeetings(3, "Wochenrunde Vertrieb");
            PanelKit.detect("Zoom");
            let frame = createTemporaryObject(panelComponent, root);
            tryVerify(() => findChild(frame, "detectedRow").visible);
            picture(frame, "idle-detected");
            PanelKit.startRecording();
            PanelKit.setTitle("Kundentermin Halvorsen");
            PanelKit.setNotes("Angebot bis Freitag schicken");
            PanelKit.advance(754000);
            tryVerify(() => findChild(frame, "recordingBlock").visible);
            picture(frame, "recording");
            PanelKit.stopAndHold();
            tryVerify(() => findChild(frame, "finishingLine").visible);
            picture(frame, "finishing");
            PanelKit.advance(9000);
            verify(PanelKit.waitForPhase(0));

            frame.destroy();
            wait(0);
            PanelKit.reset(true);
            PanelKit.storeMeetings(3, "Wochenrunde Vertrieb");
            frame = createTemporaryObject(panelComponent, root);
            tryVerify(() => findChild(frame, "lockScreen") !== null);
            picture(frame, "locked");
            PanelKit.startRecording();
            PanelKit.setTitle("Kundentermin Halvorsen");
            tryVerify(() => findChild(frame, "recordingBlock").visible);
            picture(frame, "locked-recording");
        }

        function test_settingsPicture() {
            if (PanelKit.pictureFolder.length === 0) skip("set VESKARA_SCREENSHOTS to make the pictures");
            PanelKit.reset(false);
            PanelKit.setIgnored(["Zoom", "Microsoft Teams"]);
            const pane = createTemporaryObject(settingsComponent, root);
            tryVerify(() => findChild(pane, "ignoredRow").visible);
            picture(pane, "detection-settings");
        }
    }
}
