import QtQuick
import QtTest
import TestWaits
import Veskara.LibraryViews

// The tasks page over a real library: the person filter, the done switch and the column sort as
// the tables of the tasks logic say, and a deletion undone with its summary line.
Item {
    id: root
    width: 1100
    height: 700

    TestCase {
        name: "TasksPage"
        when: windowShown

        Component { id: pageComponent; TasksPage { width: 1100; height: 700 } }

        function rowTexts(page) {
            const out = [];
            const model = page.tasksView.rows;
            for (let i = 0; i < model.rowCount(); ++i)
                out.push(model.data(model.index(i, 0), 258)); // TextRole
            return out;
        }

        function test_filterAndOrder() {
            const lib = libraries.create(false);
            const me = lib.addContact("Mira", true);
            const anna = lib.addContact("anna");
            const older = lib.addMeeting("Alt", 10);
            const newer = lib.addMeeting("Neu", 2);
            lib.addTask(newer, "ohne Datum", me, -5000, false, "manual");
            lib.addTask(newer, "neu fällig", anna, 4, false, "summary");
            lib.addTask(older, "alt fällig", "", 4, false, "manual");
            lib.addTask(older, "früh", me, 1, false, "notes");
            lib.addTask(newer, "erledigt", me, 1, true, "manual");

            const page = createTemporaryObject(pageComponent, root);
            const view = page.tasksView;
            tryCompare(view, "loadedCount", 5);
            // Opens on the user's own tasks, open ones only, by due date, undated last.
            verify(view.mine);
            compare(rowTexts(page), ["früh", "ohne Datum"]);
            compare(view.summary, "2 offen");
            view.showDone = true;
            compare(rowTexts(page), ["früh", "erledigt", "ohne Datum"]);
            compare(view.summary, "2 offen"); // the summary ignores the done switch
            // All persons: unassigned tasks too; by due date the store's order breaks the tie.
            view.mine = false;
            compare(view.person, "");
            view.showDone = false;
            compare(rowTexts(page), ["früh", "alt fällig", "neu fällig", "ohne Datum"]);
            // "Verantwortlich" forward: unassigned first, names without regard to case.
            view.sortBy("ownerName");
            compare(rowTexts(page), ["alt fällig", "neu fällig", "früh", "ohne Datum"]);
            view.sortBy("ownerName");
            compare(view.sortForward, false);
            compare(rowTexts(page), ["früh", "ohne Datum", "neu fällig", "alt fällig"]);
            view.sortBy("text");
            compare(rowTexts(page), ["alt fällig", "früh", "neu fällig", "ohne Datum"]);
            // A person with no open tasks left: the empty text names the filter's result.
            view.person = anna;
            view.setSelected([]);
            lib.addTask(newer, "noch eine", anna, 2, true, "manual");
            view.toggle(view.rows.data(view.rows.index(0, 0), 257)); // IdRole
            tryCompare(view, "emptyText", "Keine offenen Aufgaben.");
            compare(findChild(page, "emptyText").visible, true);
        }

        function test_deleteAndUndoRestoresTheSummaryLine() {
            const lib = libraries.create(false);
            const anna = lib.addContact("Anna");
            const meeting = lib.addMeeting("Planung", 1);
            const summary = "## Aufgaben\n- @Anna – Angebot schicken\n- Raum buchen\n";
            lib.setSummary(meeting, summary);
            const task = lib.addTask(meeting, "Angebot schicken", anna, 2, false, "summary");
            lib.addTask(meeting, "Raum buchen", "", 3, false, "summary");

            const page = createTemporaryObject(pageComponent, root);
            const view = page.tasksView;
            tryCompare(view, "loadedCount", 2);
            // Right-click on the row: the context menu concerns that one task.
            compare(view.menuTasks(task), [task]);
            compare(view.deleteLabel(1), "Löschen");
            view.remove([task]);
            tryCompare(view, "loadedCount", 1);
            verify(lib.summary(meeting).indexOf("Angebot schicken") < 0);
            compare(lib.undoText(), "Aufgabe löschen");

            lib.undoLast();
            tryCompare(view, "loadedCount", 2);
            compare(lib.summary(meeting), summary);
            verify(!lib.canRedo());
        }

        function test_selectionBarAndNotesTasks() {
            const lib = libraries.create(false);
            const meeting = lib.addMeeting("", 1);
            const a = lib.addTask(meeting, "eins", "", 1, false, "manual");
            const b = lib.addTask(meeting, "zwei", "", 2, false, "manual");
            const n = lib.addTask(meeting, "aus Notizen", "", 3, false, "notes");
            const page = createTemporaryObject(pageComponent, root);
            const view = page.tasksView;
            tryCompare(view, "loadedCount", 3);
            const bar = findChild(page, "selectionBar");
            view.click(a, false);
            verify(!bar.visible);
            view.click(b, true);
            verify(bar.visible);
            view.click(n, true);
            compare(view.menuTasks(a).length, 3);
            compare(view.deleteLabel(3), "3 löschen");
            view.remove(view.menuTasks(a));
            tryCompare(view, "loadedCount", 1);
            compare(view.selectionSize, 0);
            compare(lib.undoText(), "Aufgaben löschen");
            // Double click on a notes task opens its meeting, not the editor.
            view.activate(n);
            compare(view.editing, "");
        }

        // The keyboard reaches the column headings and the table: Tab walks to each, Return on a
        // heading sorts by it, Up and Down select a row, Space marks it done.
        function test_theKeyboardReachesTheHeadingsAndTheRows() {
            const lib = libraries.create(false);
            const me = lib.addContact("Mira", true);
            const meeting = lib.addMeeting("Planung", 1);
            lib.addTask(meeting, "eins", me, 1, false, "manual");
            const second = lib.addTask(meeting, "zwei", me, 2, false, "manual");
            lib.addTask(meeting, "drei", me, 3, false, "manual");
            const page = createTemporaryObject(pageComponent, root);
            const view = page.tasksView;
            tryCompare(view, "loadedCount", 3);
            compare(rowTexts(page), ["eins", "zwei", "drei"]);
            const table = findChild(page, "taskTable");
            const headings = [];
            let rowReached = false;
            page.forceActiveFocus();
            for (let i = 0; i < 20; ++i) {
                keyClick(Qt.Key_Tab);
                const item = page.Window.activeFocusItem;
                if (item && item.objectName === "columnHeader" && headings.indexOf(item.text) < 0)
                    headings.push(item.text);
                if (item && item.taskId !== undefined) {
                    rowReached = true;
                    verify(item.Accessible.focusable);
                    compare(item.border.width, 2, "the focused row is not drawn as focused");
                    // Its done mark says which task it marks.
                    compare(findChild(item, "doneMark").parent.Accessible.name, "Erledigt: " + item.text);
                }
            }
            compare(headings.length, 4, "Tab reached the headings " + JSON.stringify(headings));
            verify(rowReached, "Tab never reached the table");

            // Return on the "Aufgabe" heading sorts by the task's text.
            for (let i = 0; i < 20 && !(page.Window.activeFocusItem && page.Window.activeFocusItem.objectName === "columnHeader"
                                          && page.Window.activeFocusItem.text.indexOf("Aufgabe") === 0); ++i)
                keyClick(Qt.Key_Tab);
            keyClick(Qt.Key_Return);
            compare(view.sortKey, "text");
            compare(rowTexts(page), ["drei", "eins", "zwei"]);

            // In the table: Down selects the next row alone, Space marks it done.
            table.forceActiveFocus();
            table.currentIndex = 0;
            keyClick(Qt.Key_Down);
            compare(view.selectedTasks(), [view.rows.data(view.rows.index(1, 0), 257)]);
            keyClick(Qt.Key_Down);
            keyClick(Qt.Key_Up);
            compare(view.selectedTasks(), [view.rows.data(view.rows.index(1, 0), 257)]);
            keyClick(Qt.Key_Space);
            tryCompare(view, "summary", "2 offen");
            compare(rowTexts(page), ["drei", "zwei"]);
        }
    }
}
