import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import ContrastProbe
import KeltoUI
import Veskara.MeetingPage
import Veskara.MeetingSections

// The stored meeting page, its "Mehr" menu and its quality sheet, light and dark, at rest and under
// the pointer: each text 4.5:1 and each icon 3:1 against what is drawn behind it, measured on grabs.
Item {
    id: root
    width: 1000
    height: 760

    Component { id: pageComponent; MeetingDetailView { width: 1000; height: 760 } }

    TestCase {
        name: "StoredPageContrast"
        when: windowShown

        // The appearance the program started in (VESKARA_TEST_APPEARANCE), applied before any view was
        // made; the other rows switch while the program runs.
        property string started
        function initTestCase() { started = Tokens.appearance; }
        function cleanup() { Tokens.apply(started); }
        function appear(data) { if (data.appearance) Tokens.apply(data.appearance); }

        function test_storedPage_data() {
            return [{ tag: "as started", appearance: "" }, { tag: "light", appearance: "light" },
                    { tag: "dark", appearance: "dark" }];
        }

        function expectReadable(readings, what) {
            verify(readings.length > 0, what + ": nothing measured");
            const failing = Contrast.failures(readings);
            // Qt Quick Test keeps a failure's message short: the full list goes to the log.
            for (const line of failing) console.warn(what + ": " + line);
            verify(failing.length === 0, what + ": " + failing.length + " below the minimum, first: "
                   + (failing[0] || "").slice(0, 300));
        }

        function test_storedPage(data) {
            appear(data);
            const lib = libraries.create();
            const meeting = lib.addMeeting("Planung");
            lib.addTask(meeting, "Bericht schreiben", lib.addContact("Anna"), -5000, false, "manual");
            lib.addDiagnostics(meeting);
            const view = createTemporaryObject(pageComponent, root, { meetingId: meeting });
            tryCompare(view.page, "state", "showing");
            waitForRendering(view);

            const toolbar = findChild(view, "shareButton").parent;
            const hovered = Contrast.measureHovered(toolbar);
            const labels = hovered.map(r => r.label);
            for (const text of ["Teilen", "Mehr", "Transkript"])
                verify(labels.indexOf(text + " (hovered)") >= 0, text + " not measured under the pointer: " + String(labels).slice(0, 300));
            expectReadable(hovered, "toolbar under the pointer");
            expectReadable(Contrast.measure(view), "stored page");

            const more = findChild(view, "qualityItem").menu;
            more.open();
            tryCompare(more, "opened", true);
            expectReadable(Contrast.measure(more.contentItem.parent), "the page's menu");
            more.close();

            findChild(view, "qualityItem").triggered();
            const sheet = findChild(view, "qualityView");
            tryCompare(sheet, "opened", true);
            waitForRendering(view);
            const readings = Contrast.measure(sheet.contentItem.parent);
            verify(readings.some(r => r.kind === "icon" && r.label.indexOf("doc.text") >= 0),
                   "the copy button's icon was not measured: " + String(readings.map(r => r.label)).slice(0, 300));
            expectReadable(readings, "quality sheet");
            expectReadable(Contrast.measureHovered(sheet.contentItem.parent), "quality sheet under the pointer");
            sheet.close();
        }
    }
}
