import QtQuick
import QtTest
import TestWaits
import Veskara
import PanelKit

// The status item's panel over a scripted recorder, the meeting watcher, the library and an app
// lock: what each phase shows, what its buttons reach, and what the lock covers or hides.
Item {
    id: root
    width: 400
    height: 800

    Component {
        id: panelComponent
        LockableMenuBarPanel { panelState: PanelKit.state }
    }

    TestCase {
        name: "MenuPanel"
        when: windowShown

        property var panel

        function make(locked) {
            PanelKit.reset(locked);
            panel = createTemporaryObject(panelComponent, root);
            verify(panel);
        }
        function child(name) {
            return findChild(panel, name);
        }
        function shown(name) {
            const item = typeof name === "string" ? child(name) : name;
            if (!item) return false;
            for (let i = item; i; i = i.parent) if (!i.visible) return false;
            return true;
        }
        function recentTitles() {
            const titles = [];
            const collect = item => {
                if (item.objectName === "recentTitle") titles.push(item.text);
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i]);
            };
            collect(child("recentList"));
            return titles;
        }

        // The four phases: what shows in the middle and what the two buttons say and allow.
        function test_phases() {
            make(false);
            PanelKit.storeMeetings(1, "Planung");
            const record = child("panelRecordButton");
            const open = child("panelOpenButton");
            // idle
            verify(!shown("recordingBlock") && !shown("notesBox") && !shown("finishingLine"));
            compare(record.text, "Aufnahme starten");
            verify(record.enabled);
            compare(open.text, "veskara_ öffnen");
            tryVerify(() => shown("recentList"));
            // recording (passing through starting)
            let sawStarting = false;
            const watch = () => { if (record.text === "Aufnahme starten" && !record.enabled) sawStarting = true; };
            record.enabledChanged.connect(watch);
            mouseClick(record);
            verify(PanelKit.waitForPhase(2));
            record.enabledChanged.disconnect(watch);
            verify(sawStarting);
            tryVerify(() => shown("recordingBlock"));
            verify(shown("titleRow") && shown("notesBox") && !shown("finishingLine"));
            compare(child("recordingTitle").text, "Meeting");
            compare(record.text, "Stopp");
            verify(record.enabled);
            compare(open.text, "Notiz öffnen");
            verify(!shown("recentList"));
            // finishing
            PanelKit.stopAndHold();
            tryVerify(() => shown("finishingLine"));
            compare(child("finishingLine").text, "Aufnahme wird abgeschlossen …");
            verify(!shown("recordingBlock") && !shown("notesBox"));
            compare(record.text, "Aufnahme starten");
            verify(!record.enabled);
            compare(open.text, "veskara_ öffnen");
            verify(shown("recentList"));
            // and idle again
            PanelKit.advance(9000);
            verify(PanelKit.waitForPhase(0));
            tryVerify(() => !shown("finishingLine"));
            verify(record.enabled);
        }

        function test_theTimeLineCountsUp() {
            make(false);
            PanelKit.startRecording();
            const line = child("timeLine");
            tryVerify(() => shown(line));
            verify(/^seit \d\d:\d\d Uhr · 00:0\d$/.test(line.text), line.text);
            PanelKit.advance(65000);
            tryVerify(() => /· 01:0[5-6]$/.test(line.text), 60000, line.text);
            PanelKit.advance(3660000);
            tryVerify(() => /· 1:02:0[5-6]$/.test(line.text), 60000, line.text);
        }

        // The notes are the recorder's: typing writes them, the placeholder only shows while empty.
        function test_notesAndPlaceholder() {
            make(false);
            PanelKit.startRecording();
            tryVerify(() => shown("notesBox"));
            const field = child("notesField");
            verify(shown("notesPlaceholder"));
            compare(child("notesPlaceholder").text, "Notiz …");
            field.forceActiveFocus();
            keyClick(Qt.Key_Space);
            compare(PanelKit.notes, " ");
            verify(!shown("notesPlaceholder"));
            keyClick(Qt.Key_A);
            compare(PanelKit.notes, " a");
            keyClick(Qt.Key_Backspace);
            keyClick(Qt.Key_Backspace);
            compare(PanelKit.notes, "");
            verify(shown("notesPlaceholder"));
        }

        // The recogniser's language shows beside the title only while the on-device one runs;
        // a click switches it through the recorder.
        function test_languageBadge() {
            make(false);
            PanelKit.startRecording();
            tryVerify(() => shown("titleRow"));
            verify(!shown("languageBadge"));
            panel.destroy();
            wait(0);
            PanelKit.reset(false);
            panel = createTemporaryObject(panelComponent, root);
            PanelKit.useDeviceRecogniser();
            PanelKit.startRecording();
            const badge = child("languageBadge");
            tryVerify(() => shown(badge));
            compare(badge.text, "DE");
            compare(PanelKit.recogniserLocale(), "de-DE");
            child("panelContent").forceLayout();
            mouseClick(badge);
            tryCompare(badge, "text", "EN");
            tryVerify(() => PanelKit.recogniserLocale() === "en-US");
        }

        // A detected meeting is offered outside a recording only; "Aufnehmen" records it.
        function test_detectedMeeting() {
            make(false);
            verify(!shown("detectedRow"));
            PanelKit.detect("Zoom");
            tryVerify(() => shown("detectedRow"));
            compare(child("detectedText").text, "Meeting in Zoom erkannt");
            child("panelContent").forceLayout();
            mouseClick(child("detectedRecord"));
            verify(PanelKit.waitForPhase(2));
            compare(PanelKit.startSource, "hint");
            verify(!shown("detectedRow"));
        }

        function test_recentMeetings() {
            make(false);
            verify(!shown("recentList"));
            PanelKit.storeMeetings(2, "Runde");
            tryVerify(() => shown("recentList"));
            compare(recentTitles(), ["Runde 2", "Runde 1"]);
            PanelKit.advance(10 * 3600 * 1000);
            PanelKit.storeMeetings(3, "Termin");
            PanelKit.storeMeetingTitled("  \n ");
            tryVerify(() => recentTitles().length === 3 && recentTitles()[0] === "Meeting");
            compare(recentTitles(), ["Meeting", "Termin 3", "Termin 2"]);
            // A row opens exactly its meeting in the main window.
            const wanted = PanelKit.meetingIdAt(1);
            const rows = [];
            const collect = item => {
                if (item.hasOwnProperty("meetingId")) rows.push(item);
                for (let i = 0; i < item.children.length; ++i) collect(item.children[i]);
            };
            collect(child("recentList"));
            child("panelContent").forceLayout();
            mouseClick(rows[1]);
            compare(PanelKit.page, "meeting " + wanted);
            compare(PanelKit.shown, 1);
            const open = child("panelOpenButton");
            verify(open.height > 10);
            mouseClick(open);
            compare(PanelKit.page, "current ");
            compare(PanelKit.shown, 2);
        }

        // Locked without a recording: only the compact lock screen. A recording shows the panel
        // uncovered with "Stopp" and the time line, but neither title nor notes.
        function test_locked() {
            make(true);
            PanelKit.storeMeetings(2, "Geheim");
            tryVerify(() => child("lockScreen") !== null && shown(child("lockScreen")));
            verify(!shown("coveredContent"));
            PanelKit.startRecording();
            tryVerify(() => shown("recordingBlock"));
            verify(!child("lockScreen"));
            verify(shown("timeLine"));
            verify(!shown("titleRow"));
            verify(!shown("notesBox"));
            verify(!shown("recentList"));
            const record = child("panelRecordButton");
            compare(record.text, "Stopp");
            mouseClick(record);
            verify(PanelKit.waitForPhase(0));
            tryVerify(() => child("lockScreen") !== null && shown(child("lockScreen")));
        }
    }
}
