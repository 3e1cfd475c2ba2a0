import QtQuick
import QtTest
import TestWaits
import Veskara.MeetingSections

// The tasks section over a real library: the open count, the new-task field, editing in place,
// the lines of notes tasks, the delete button under the pointer with its undo, and a due date
// chosen in the popover that the date link opens.
Item {
    id: root
    width: 700
    height: 600

    Component { id: sectionComponent; MeetingTasksSection { width: 640 } }

    TestCase {
        name: "TaskLines"
        when: windowShown

        function lines(section) {
            const out = []
            for (let i = 0; i < section.children.length; ++i)
                if (section.children[i].taskId !== undefined) out.push(section.children[i])
            return out
        }
        function lineWith(section, text) {
            return lines(section).find(l => l.text === text)
        }
        function find(item, name) { return findChild(item, name) }
        function type(text) { for (const ch of text) keyClick(ch) }

        function test_countAndAdd() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            const ben = lib.addContact("Ben")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            const count = find(section, "openCount")
            verify(!count.visible)
            const field = find(section, "newTaskField")
            mouseClick(field)
            keyClick(Qt.Key_Space); keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Return)
            compare(field.text, "  ")
            compare(lib.taskTexts(meeting), [])

            section.tasks.newText = ""
            compare(field.text, "")
            type("@Ben fragt morgen")
            keyClick(Qt.Key_Return)
            tryCompare(section.tasks, "hasTasks", true)
            compare(field.text, "")
            compare(lib.taskTexts(meeting), ["@Ben fragt morgen"])
            lib.addTask(meeting, "erledigt", "", -5000, true, "manual")
            lib.addTask(meeting, "auch erledigt", "", -5000, true, "manual")
            tryCompare(count, "text", "1 offen")
            verify(count.visible)
            // The text names Ben and the date already: no chips.
            const line = lineWith(section, "@Ben fragt morgen")
            verify(!find(line, "assigneeChip").visible)
            verify(!find(line, "dueChip").visible)
            compare(find(line, "source").text, "von Hand")
        }

        // The done marks are check boxes in the Tab order: Tab from the new-task field reaches
        // each one, Space marks its task done, and it reads as checked then.
        function test_doneMarksAreCheckBoxesInTheTabOrder() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Angebot schicken", "", -5000, false, "manual")
            lib.addTask(meeting, "Raum buchen", "", -4000, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lines(section).length === 2)
            const marks = lines(section).map(l => find(l, "doneButton"))
            for (const mark of marks) {
                compare(mark.Accessible.role, Accessible.CheckBox)
                compare(mark.Accessible.checked, false)
            }
            mouseClick(find(section, "newTaskField"))
            const reached = []
            for (let i = 0; i < 40 && reached.length < marks.length; ++i) {
                keyClick(Qt.Key_Tab)
                const at = marks.indexOf(root.Window.activeFocusItem)
                if (at >= 0 && reached.indexOf(at) < 0) reached.push(at)
            }
            compare(reached.length, 2, "Tab reached the done marks " + reached)
            const focused = marks[reached[1]]
            const text = focused.Accessible.name
            keyClick(Qt.Key_Space)
            tryCompare(lineWith(section, text), "done", true)
            tryCompare(find(lineWith(section, text), "doneButton").Accessible, "checked", true)
        }

        // Every stop Tab makes on a line is a control a person sees and a screen reader names:
        // the done mark, the text edited in place, the assignee and due-date chips, "Frist setzen"
        // and "Aufgabe löschen",
        // which shows while the keyboard is on its line and is out of the tree while it does not.
        // The chips act on Space and Return as on a click; hidden chips are neither stops nor in
        // the tree.
        function test_everyTabStopOfALineIsShownAndNamed() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            const anna = lib.addContact("Anna")
            lib.addTask(meeting, "Angebot schicken", "", -5000, false, "summary")
            lib.addTask(meeting, "Raum buchen", "", -4000, false, "manual")
            lib.addTask(meeting, "Folien bauen", anna, 3, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lines(section).length === 3)
            const slides = lineWith(section, "Folien bauen")
            const due = find(slides, "dueChip")
            tryCompare(due, "visible", true)
            verify(due.text.length > 0)
            const chipNames = ["assigneeChip Zuständig für „Folien bauen“: Anna",
                               "dueChip Fällig am " + due.text + " für „Folien bauen“"]
            for (const other of ["Angebot schicken", "Raum buchen"])
                for (const chip of ["assigneeChip", "dueChip"]) {
                    const hidden = find(lineWith(section, other), chip)
                    verify(!hidden.visible && hidden.Accessible.ignored, other + " " + chip)
                }
            const field = find(section, "newTaskField")
            mouseClick(field)
            // The pointer off every line: only the keyboard shows a delete button.
            mouseMove(root, root.width - 2, root.height - 2)
            for (const line of lines(section)) verify(!line.hovering, line.text)
            const shownOpacity = item => {
                let opacity = 1
                for (let at = item; at; at = at.parent) {
                    if (!at.visible) return 0
                    opacity *= at.opacity
                }
                return opacity
            }
            const stops = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                if (item === field) break
                const name = item.Accessible.name
                stops.push(item.objectName + " " + name)
                verify(name.length > 0, "a Tab stop without a name: " + item)
                verify(!item.Accessible.ignored, "a Tab stop out of the tree: " + name)
                verify(shownOpacity(item) > 0, "a Tab stop nobody sees: " + name)
                compare(item.Accessible.role, item.objectName === "doneButton" ? Accessible.CheckBox
                                                                                : Accessible.Button, name)
                const ring = item.background ? (item.visualFocus ? item.background : null) : find(item, "focusRing")
                verify(ring && ring.border.width > 0, "a Tab stop without a focus ring: " + name)
                // A button of a line says which task it acts on.
                let owner = item
                while (owner && owner.taskId === undefined) owner = owner.parent
                verify(owner && name.indexOf(owner.text) >= 0, "a Tab stop that does not say its task: " + name)
            }
            const deletes = stops.filter(s => s.startsWith("deleteButton "))
            compare(deletes.sort(), ["deleteButton Aufgabe löschen: Angebot schicken",
                                     "deleteButton Aufgabe löschen: Folien bauen",
                                     "deleteButton Aufgabe löschen: Raum buchen"], "Tab stops " + stops)
            compare(stops.filter(s => s.startsWith("dateButton ")).sort(),
                    ["dateButton Frist setzen: Angebot schicken", "dateButton Frist setzen: Raum buchen"], "Tab stops " + stops)
            // The chips in reading order: after the line's done mark, before its delete button.
            const mark = stops.indexOf("doneButton Folien bauen")
            compare(stops.slice(mark, mark + 5), ["doneButton Folien bauen", "taskText Folien bauen"].concat(chipNames)
                                                  .concat(["deleteButton Aufgabe löschen: Folien bauen"]), "Tab stops " + stops)
            // Shift+Tab walks the same stops back.
            const back = []
            for (let i = 0; i < 40; ++i) {
                keyClick(Qt.Key_Tab, Qt.ShiftModifier)
                wait(0) // the step into a line is handed on to its delete button right after it
                const item = root.Window.activeFocusItem
                if (item === field) break
                back.unshift(item.objectName + " " + item.Accessible.name)
            }
            compare(back, stops)
            for (const line of lines(section)) {
                const remove = find(line, "deleteButton")
                // Off the line again, it is hidden and out of the tree.
                verify(!remove.visible, line.text)
            }
            // Return on the text edits it in place, and Return in the editor saves and gives the
            // focus back to the text.
            const text = find(slides, "taskText")
            text.forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            verify(slides.editing)
            keyClick(Qt.Key_End)
            type(" heute")
            keyClick(Qt.Key_Return)
            tryVerify(() => lib.taskTexts(meeting).indexOf("Folien bauen heute") >= 0)
            const edited = lineWith(section, "Folien bauen heute")
            tryVerify(() => root.Window.activeFocusItem === find(edited, "taskText"))
            // Return on the due-date chip opens the picker as a click does; Space on the assignee
            // chip opens the person.
            find(edited, "dueChip").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Return)
            tryCompare(find(edited, "datePopover"), "opened", true)
            keyClick(Qt.Key_Escape)
            tryCompare(edited, "pickingDate", false)
            find(edited, "assigneeChip").forceActiveFocus(Qt.TabFocusReason)
            keyClick(Qt.Key_Space)
            compare(lib.pageName(), "people")
            compare(lib.selectedPerson(), anna)
        }

        // A long task is named by its first words, on one line; what the buttons show is unchanged.
        function test_aLongTaskIsNamedByItsFirstWords() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Das Angebot für den Umbau der Halle mit allen Positionen   und den Fristen "
                        + "noch einmal prüfen und an Anna schicken", "", -5000, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lines(section).length === 1)
            const line = lines(section)[0]
            const first = "Das Angebot für den Umbau der Halle mit allen Positionen und…"
            compare(find(line, "dateButton").Accessible.name, "Frist setzen: " + first)
            compare(find(line, "deleteButton").Accessible.name, "Aufgabe löschen: " + first)
            compare(find(line, "dateButton").text, "Frist setzen")
            compare(find(line, "deleteButton").text, "Aufgabe löschen")
        }

        // The date link in a task's text, the only way to change a date already set, is a Tab
        // stop after the text: named by its date, drawn with a focus ring, and Space or Return
        // opens the date popover on it, for a task from the notes as for any other.
        function test_theDateLinkIsATabStopThatOpensThePicker_data() {
            return [{ tag: "from the notes", key: Qt.Key_Space, notes: "Bericht kommt\n- [ ] Bericht bis 12.3." },
                    { tag: "by hand", key: Qt.Key_Return, task: "Bericht bis 12.3. schreiben" }]
        }
        function test_theDateLinkIsATabStopThatOpensThePicker(data) {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            if (data.notes) lib.setNotes(meeting, data.notes)
            else lib.addTask(meeting, data.task, "", 2, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lines(section).length === 1)
            const line = lines(section)[0]
            verify(!find(line, "dateButton").visible)
            mouseClick(find(section, "newTaskField"))
            mouseMove(root, root.width - 2, root.height - 2)
            const stops = []
            let link = null
            for (let i = 0; i < 20 && !link; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                stops.push(item.objectName + " " + item.Accessible.name)
                if (item.objectName === "dateLink") link = item
            }
            verify(link, "Tab stops " + stops)
            compare(link.Accessible.name, "Frist ändern: 12.3.")
            compare(link.Accessible.role, Accessible.Button)
            verify(!link.Accessible.ignored)
            verify(link.width > 0 && link.height > 0)
            verify(link.visualFocus && link.background.border.width > 0, "the focus is not drawn")
            keyClick(data.key)
            const popover = find(line, "datePopover")
            tryCompare(popover, "opened", true)
            compare(find(line, "pickerDay").text, "Do., 12.03.")
            keyClick(Qt.Key_Escape)
            tryCompare(line, "pickingDate", false)
        }

        // A person named in a task's text is a link Tab reaches too: named by the person, Return
        // opens the person's page as a click does.
        function test_aPersonLinkInTheTextIsATabStop() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            const anna = lib.addContact("Anna")
            lib.addTask(meeting, "@Anna schickt das Angebot", "", -5000, false, "summary")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lines(section).length === 1)
            mouseClick(find(section, "newTaskField"))
            const stops = []
            let link = null
            for (let i = 0; i < 20 && !link; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                stops.push(item.objectName + " " + item.Accessible.name)
                if (item.objectName === "textLink") link = item
            }
            verify(link, "Tab stops " + stops)
            compare(link.Accessible.name, "Person öffnen: Anna")
            compare(link.Accessible.role, Accessible.Link)
            verify(link.visualFocus && link.background.border.width > 0, "the focus is not drawn")
            keyClick(Qt.Key_Return)
            compare(lib.pageName(), "people")
            compare(lib.selectedPerson(), anna)
        }

        function test_editInPlace() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Angebot schicken", "", -5000, false, "summary")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Angebot schicken") !== undefined)
            let line = lineWith(section, "Angebot schicken")
            // Escape drops the edit.
            mouseClick(find(line, "taskText"), 5, 5)
            verify(line.editing)
            type("X")
            keyClick(Qt.Key_Escape)
            verify(!line.editing)
            compare(lib.taskTexts(meeting), ["Angebot schicken"])
            // Return saves, trimmed; the origin turns to "von Hand".
            mouseClick(find(line, "taskText"), 5, 5)
            line.draft = "  Angebot bis Freitag\nschicken "
            keyClick(Qt.Key_Return)
            tryVerify(() => lib.taskTexts(meeting)[0] === "Angebot bis Freitag schicken")
        }

        function test_focusLossSaves() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Folien", "", -5000, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Folien") !== undefined)
            const line = lineWith(section, "Folien")
            mouseClick(find(line, "taskText"), 5, 5)
            keyClick(Qt.Key_End)
            type(" bauen")
            mouseClick(find(section, "newTaskField"))
            tryVerify(() => lib.taskTexts(meeting)[0] === "Folien bauen")
        }

        function test_notesTasksAreChangedInTheNotes() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.setNotes(meeting, "Bericht kommt\n- [ ] Bericht")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Bericht") !== undefined)
            const line = lineWith(section, "Bericht")
            mouseClick(find(line, "taskText"), 5, 5)
            verify(!line.editing)
            verify(!find(line, "deleteButton").visible)
            compare(find(line, "taskMenu").itemAt(0).text, "Aus den Notizen: dort löschen")
            compare(find(line, "source").text, "aus den Notizen")
            // A due date goes into the task's own note line.
            line.openPicker()
            const picker = find(line, "datePopover")
            tryCompare(picker, "opened", true)
            mouseClick(find(line, "applyButton"))
            tryVerify(() => lib.notes(meeting) === "Bericht kommt\n- [ ] Bericht bis Di, 10.03.")
            tryCompare(picker, "visible", false)
        }

        // A day clicked in the month grid lands in the task as its due date, at noon of that day,
        // as another program reads the library file.
        function test_aDayPickedInTheGridIsTheTasksDueDate() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Angebot schicken", "", -5000, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Angebot schicken") !== undefined)
            const line = lineWith(section, "Angebot schicken")
            line.openPicker()
            const popover = find(line, "datePopover")
            tryCompare(popover, "opened", true)
            waitForRendering(popover.contentItem)
            const grid = find(line, "monthGrid")
            let day = null
            for (let i = 0; i < grid.children.length; ++i) {
                const cell = grid.children[i]
                if (cell.objectName === "dayCell" && cell.date.getMonth() === 2 && cell.date.getDate() === 20) day = cell
            }
            verify(day)
            mouseClick(day)
            compare(find(line, "pickerDay").text, "Fr., 20.03.")
            mouseClick(find(line, "applyButton"))
            tryCompare(popover, "visible", false)
            tryVerify(() => lib.sqlite("SELECT dueDate FROM actionItem") === "2026-03-20 11:00:00.000")
            compare(lib.sqlite("SELECT text FROM actionItem"), lib.taskTexts(meeting)[0])
        }

        function test_deleteUnderThePointerWithUndo() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addTask(meeting, "Angebot schicken", "", -5000, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Angebot schicken") !== undefined)
            const line = lineWith(section, "Angebot schicken")
            const button = find(line, "deleteButton")
            mouseMove(root, root.width - 2, root.height - 2)
            verify(!button.visible)
            compare(button.parent.width, button.implicitWidth, "its place is kept while hidden")
            mouseMove(line, 20, 5)
            tryCompare(button, "visible", true)
            mouseClick(button)
            tryCompare(section.tasks, "hasTasks", false)
            compare(lib.undoText(), "Aufgabe löschen")
            lib.undo()
            tryCompare(section.tasks, "hasTasks", true)
            compare(lib.taskTexts(meeting), ["Angebot schicken"])
        }

        function test_dateLinkOpensThePickerAtTheClick() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            const anna = lib.addContact("Anna")
            lib.addTask(meeting, "Bericht bis 12.3. schreiben", anna, 2, false, "manual")
            const section = createTemporaryObject(sectionComponent, root, { meetingId: meeting })
            tryVerify(() => lineWith(section, "Bericht bis 12.3. schreiben") !== undefined)
            const line = lineWith(section, "Bericht bis 12.3. schreiben")
            // The assignee is not named in the text: the chip shows and opens the person.
            const chip = find(line, "assigneeChip")
            tryCompare(chip, "visible", true)
            compare(chip.text, "@Anna")
            verify(!find(line, "dueChip").visible)
            verify(!find(line, "dateButton").visible)
            const text = find(line, "taskText")
            let at = -1
            for (let x = 0; x < text.width && at < 0; x += 2)
                if (text.linkAt(x, 5).startsWith("veskara-date")) at = x
            verify(at >= 0)
            mouseMove(text, at, 5)
            mouseClick(text, at, 5)
            verify(line.pickingDate)
            const popover = find(line, "datePopover")
            tryCompare(popover, "opened", true)
            compare(find(line, "pickerDay").text, "Do., 12.03.")
            // It opens where the pointer was, and stays there.
            compare(line.pointer.x, find(line, "facts").parent.x + at)
            mouseClick(find(line, "applyButton"))
            tryVerify(() => lib.taskTexts(meeting)[0] === "Bericht bis Do, 12.03. schreiben")
            mouseClick(chip)
            compare(lib.pageName(), "people")
            compare(lib.selectedPerson(), anna)
        }
    }
}
