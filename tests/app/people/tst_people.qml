import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import Veskara.People

// The people page and a person's page as the user meets them: rows and their order, the shown
// person, the editor sheet, deletion, the tick and the in-place edit of a task.
Item {
    id: root
    width: 1000
    height: 700

    TestCase {
        id: testCase
        name: "PeoplePage"
        when: windowShown

        Component { id: pageComponent; PeopleView { width: 1000; height: 700 } }

        // Items and popups by object name, through children, data and content items.
        function findAll(item, name, found, seen) {
            found = found || []
            seen = seen || []
            if (!item || seen.indexOf(item) >= 0) return found
            seen.push(item)
            if (item.objectName === name) found.push(item)
            const lists = [item.data, item.children, item.contentData]
            for (const list of lists) {
                if (!list) continue
                for (let i = 0; i < list.length; ++i) findAll(list[i], name, found, seen)
            }
            if (item.contentItem) findAll(item.contentItem, name, found, seen)
            if (item.footer) findAll(item.footer, name, found, seen)
            return found
        }
        function titleIs(page, text) {
            const title = findOne(page, "personTitle")
            return title !== null && title.text === text
        }
        function findOne(item, name) {
            const all = findAll(item, name).filter(i => i.visible !== false)
            return all.length > 0 ? all[0] : null
        }
        function rowTexts(page) {
            return findAll(page, "personName").map(t => t.text)
        }

        function test_listOrderAndShownPerson() {
            const lib = libraries.create()
            lib.addContact("Kim", true)
            const zoe = lib.addContact("Zoe")
            lib.addMeetingWith(zoe, "a", 5)
            lib.addContact("Team 10")
            lib.addContact("Team 2")
            const page = createTemporaryObject(pageComponent, root, { library: lib.library })
            tryVerify(() => findAll(page, "personName").length === 4)
            compare(rowTexts(page), ["Kim (ich)", "Zoe", "Team 2", "Team 10"])
            // Nothing selected: Zoe's page (most recently met), no selected row.
            tryVerify(() => titleIs(page, "Zoe"))
            verify(findAll(page, "personRow").every(r => !r.selected))
            const kim = findAll(page, "personRow")[0]
            mouseClick(kim)
            tryVerify(() => titleIs(page, "Kim"))
            verify(kim.selected)
            // The own page has no "Löschen".
            verify(!findOne(page, "deleteContact"))
        }

        function test_emptyLibraryShowsTheNotice() {
            const lib = libraries.create()
            const page = createTemporaryObject(pageComponent, root, { library: lib.library })
            verify(findOne(page, "peopleEmpty"))
            verify(!findOne(page, "personView"))
        }

        function test_editorSavesAndDeletionMovesOn() {
            const lib = libraries.create()
            const anna = lib.addContact("Anna")
            lib.addMeetingWith(anna, "x", 5)
            const bert = lib.addContact("Bert")
            lib.addMeetingWith(bert, "y", 50)
            const page = createTemporaryObject(pageComponent, root, { library: lib.library })
            tryVerify(() => titleIs(page, "Anna"))
            mouseClick(findOne(page, "editContact"))
            const sheet = findAll(page, "contactEditorSheet")[0]
            tryVerify(() => sheet.opened)
            const aliases = findAll(sheet.contentItem, "editorAliases")[0]
            aliases.forceActiveFocus()
            keyClick(Qt.Key_A); keyClick(Qt.Key_Comma); keyClick(Qt.Key_Comma); keyClick(Qt.Key_B)
            keyClick(Qt.Key_Return)
            tryVerify(() => !sheet.opened)
            compare(lib.contact(anna).aliases, ["a", "b"])
            tryVerify(() => findOne(page, "personDetails").text.indexOf("auch: a, b") >= 0)

            lib.selectPerson(anna)
            mouseClick(findOne(page, "deleteContact"))
            const dialog = findAll(page, "deleteContactDialog")[0]
            tryVerify(() => dialog.opened)
            compare(dialog.title, "„Anna“ löschen?")
            mouseClick(findAll(dialog.footer, "confirmDeleteContact")[0])
            tryVerify(() => titleIs(page, "Bert"))
            compare(lib.selectedPerson(), "")
            compare(rowTexts(page), ["Bert"])
        }

        function test_tickAndInPlaceEdit() {
            const lib = libraries.create()
            const anna = lib.addContact("Anna")
            const m = lib.addMeetingWith(anna, "Runde", 5)
            const task = lib.addTask(m, "Bericht", anna, 2, false, "summary")
            const notes = lib.addTask(m, "Aus Notizen", anna, -1000, false, "notes")
            const page = createTemporaryObject(pageComponent, root, { library: lib.library })
            tryVerify(() => findOne(page, "openTasksTitle") !== null && findOne(page, "openTasksTitle").text === "Offene Aufgaben · 2")
            const link = findOne(page, "taskMeetingLink")
            verify(link.text.indexOf("aus „Runde“, ") === 0)

            // In place: click, type, Return.
            const texts = findAll(page, "taskText").filter(t => t.text === "Bericht")
            mouseClick(texts[0])
            const field = findAll(page, "taskField").filter(f => f.visible)[0]
            verify(field.activeFocus)
            field.selectAll()
            keyClick(Qt.Key_N); keyClick(Qt.Key_E); keyClick(Qt.Key_U)
            keyClick(Qt.Key_Return)
            tryCompare(lib.task(task), "text", "neu")
            compare(lib.task(task).source, "manual")
            // Escape drops the draft.
            tryVerify(() => findAll(page, "taskText").filter(t => t.text === "neu").length > 0)
            mouseClick(findAll(page, "taskText").filter(t => t.text === "neu")[0])
            keyClick(Qt.Key_X)
            keyClick(Qt.Key_Escape)
            compare(lib.task(task).text, "neu")
            // A task from the notes does not turn into a field.
            mouseClick(findAll(page, "taskText").filter(t => t.text === "Aus Notizen")[0])
            compare(findAll(page, "taskField").filter(f => f.visible).length, 0)

            // Each tick box is named by its task, not by what a click does.
            const tickNames = findAll(page, "taskTick").map(t => t.Accessible.name)
            verify(tickNames.indexOf("neu") >= 0 && tickNames.indexOf("Aus Notizen") >= 0, tickNames)
            // Reached by the keyboard, it draws the focus ring around its circle.
            const tick = findAll(page, "taskTick")[0]
            const at = tick.mapToItem(root, -1, tick.height / 2)
            const before = grabImage(root).pixel(at.x, at.y)
            tick.forceActiveFocus(Qt.TabFocusReason)
            verify(!Qt.colorEqual(before, grabImage(root).pixel(at.x, at.y)), "the focus is not drawn")
            mouseClick(findAll(page, "taskTick")[0])
            tryVerify(() => findOne(page, "openTasksTitle") !== null && findOne(page, "openTasksTitle").text === "Offene Aufgaben · 1")
            verify(lib.task(task).done)
            mouseClick(findOne(page, "timelineTitle"))
            compare(lib.pageName(), "meeting")
        }

        // A long history builds only the meetings in sight, and a tick far down keeps the place.
        function test_longHistoryKeepsItsPlace() {
            const lib = libraries.create()
            const hanna = lib.addContact("Hanna")
            for (let i = 0; i < 120; ++i) {
                const meeting = lib.addMeetingWith(hanna, "Runde " + i, 60 * (i + 1))
                lib.addTask(meeting, "Aufgabe " + i, hanna, -1000, true)
            }
            const page = createTemporaryObject(pageComponent, root, { library: lib.library })
            tryVerify(() => titleIs(page, "Hanna"))
            const view = findOne(page, "personView")
            tryVerify(() => findAll(page, "timelineEntry").length > 0)
            verify(findAll(page, "timelineEntry").length < 60)
            // It opens at its top: the name in sight, not the first meeting.
            tryVerify(() => view.contentY === view.originY)
            compare(findOne(page, "personTitle").mapToItem(view, 0, 0).y, 10)
            view.contentY = 3000
            tryVerify(() => findAll(page, "timelineTitle").some(t => t.text === "Runde 55"))
            verify(!findAll(page, "timelineTitle").some(t => t.text === "Runde 20"))
            const before = view.contentY
            // A tick in the middle of the view.
            const inSight = findAll(page, "taskTick").filter(t => {
                const at = t.mapToItem(view, 0, 0)
                return t.visible && at.y > 100 && at.y < view.height - 100
            })
            verify(inSight.length > 0)
            mouseClick(inSight[0])
            tryVerify(() => findOne(page, "openTasksTitle").text === "Offene Aufgaben · 1")
            compare(view.contentY, before)
        }
    }
}
