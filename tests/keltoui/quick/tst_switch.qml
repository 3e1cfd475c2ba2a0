import QtQuick
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 400
    height: 300

    KeltoSwitch {
        id: sw
        width: 300
        text: "Meetings erkennen"
    }
    SignalSpy { id: toggled; target: sw; signalName: "toggled" }

    TestCase {
        name: "KeltoSwitch"
        when: windowShown

        function findChild(item, name) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i];
                if (child.objectName === name) return child;
                const found = findChild(child, name);
                if (found) return found;
            }
            return null;
        }

        function init() {
            sw.checked = false;
            sw.enabled = true;
            sw.width = 300;
            toggled.clear();
        }

        function test_asNarrowAsTheTrack() {
            sw.width = 38;
            const label = sw.children[0];
            compare(label.visible, false); // nothing spills beside the track
            compare(sw.Accessible.name, "Meetings erkennen");
            sw.width = 300;
            compare(label.visible, true);
        }

        function test_tracknotlabel() {
            mouseClick(sw, 20, sw.height / 2); // the label
            compare(sw.checked, false);
            const track = findChild(sw, "track");
            compare(track.width, 38);
            compare(track.height, 22);
            mouseClick(track);
            compare(sw.checked, true);
            compare(toggled.count, 1);
        }

        function test_disabled() {
            sw.enabled = false;
            const track = findChild(sw, "track");
            compare(track.opacity, 0.38);
            mouseClick(track);
            compare(sw.checked, false);
            compare(sw.children[0].opacity, 1); // the label is not dimmed
        }

        // One node for a screen reader: the switch is the check box, its track no button of its own.
        function test_accessible() {
            compare(sw.Accessible.name, "Meetings erkennen");
            compare(sw.Accessible.role, Accessible.CheckBox);
            verify(findChild(sw, "track").Accessible.ignored);
            sw.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(sw.checked, true);
            compare(toggled.count, 1);
        }
    }
}
