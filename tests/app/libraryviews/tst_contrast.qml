import QtQuick
import QtTest
import TestWaits
import ContrastProbe
import KeltoUI
import Veskara.LibraryViews

// The tasks page and the trash with its question, light and dark, at rest and under the pointer:
// each text 4.5:1 and each icon 3:1 against what is drawn behind it, measured on grabs.
Item {
    id: root
    width: 1100
    height: 700

    TestCase {
        name: "LibraryContrast"
        when: windowShown

        Component { id: tasksComponent; TasksPage { width: 1100; height: 700 } }
        Component { id: trashComponent; TrashPage { width: 1100; height: 700 } }

        // The appearance the program started in (VESKARA_TEST_APPEARANCE), applied before any view was
        // made; the other rows switch while the program runs.
        property string started
        function initTestCase() { started = Tokens.appearance; }
        function cleanup() { Tokens.apply(started); }
        function appear(data) { if (data.appearance) Tokens.apply(data.appearance); }

        function appearances_data() {
            return [{ tag: "as started", appearance: "" }, { tag: "light", appearance: "light" },
                    { tag: "dark", appearance: "dark" }];
        }
        function test_tasksPage_data() { return appearances_data(); }
        function test_trashQuestion_data() { return appearances_data(); }

        function expectReadable(readings, what) {
            verify(readings.length > 0, what + ": nothing measured");
            const failing = Contrast.failures(readings);
            // Qt Quick Test keeps a failure's message short: the full list goes to the log.
            for (const line of failing) console.warn(what + ": " + line);
            verify(failing.length === 0, what + ": " + failing.length + " below the minimum, first: "
                   + (failing[0] || "").slice(0, 300));
        }

        function test_tasksPage(data) {
            appear(data);
            const lib = libraries.create(false);
            const me = lib.addContact("Mira Keller", true);
            const meeting = lib.addMeeting("Wochenplanung", 2);
            lib.addTask(meeting, "Angebot schicken", me, 3, false, "summary");
            lib.addTask(meeting, "Folien vorbereiten", "", -5000, false, "notes");
            const page = createTemporaryObject(tasksComponent, root);
            tryCompare(page.tasksView, "loadedCount", 2);
            waitForRendering(page);

            const readings = Contrast.measure(page);
            const mine = readings.filter(r => r.kind === "icon" && r.label.indexOf("person.crop.circle") >= 0
                                              || r.label === "Meine Aufgaben");
            verify(mine.length >= 2, "the toggle's icon and text: " + String(readings.map(r => r.label)).slice(0, 300));
            expectReadable(readings, "tasks page");
            expectReadable(Contrast.measureHovered(page), "tasks page under the pointer");
        }

        function test_trashQuestion(data) {
            appear(data);
            const lib = libraries.create(true);
            for (const title of ["Planung", "Vertrieb"]) lib.trash.moveToTrash(lib.addMeeting(title, 1));
            const page = createTemporaryObject(trashComponent, root);
            tryCompare(lib.trash, "count", 2);
            waitForRendering(page);
            expectReadable(Contrast.measure(page), "trash page");
            expectReadable(Contrast.measureHovered(page), "trash page under the pointer");

            page.confirmEmpty = true;
            const dialog = findChild(page, "confirmEmpty");
            tryCompare(dialog, "opened", true);
            const readings = Contrast.measure(dialog.contentItem.parent);
            const labels = readings.map(r => r.label);
            verify(labels.indexOf("Papierkorb leeren?") >= 0, String(labels).slice(0, 300));
            verify(labels.indexOf(lib.trash.emptyMessage(2)) >= 0, String(labels).slice(0, 300));
            verify(labels.indexOf("Endgültig löschen") >= 0, String(labels).slice(0, 300));
            expectReadable(readings, "the question");
            expectReadable(Contrast.measureHovered(dialog.contentItem.parent), "the question under the pointer");
            page.confirmEmpty = false;
            tryCompare(dialog, "visible", false);
        }
    }
}
