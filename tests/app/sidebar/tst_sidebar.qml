import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import Veskara.Sidebar

// The sidebar as the window shows it, offscreen, over a real library.
Item {
    id: root
    width: 260
    height: 900

    Component {
        id: sidebarComponent
        LibrarySidebar {
            width: 260
            height: 900
        }
    }

    // The sidebar in a window whose import takes the files that no row takes, as the main window's.
    Component {
        id: windowComponent
        Item {
            id: window
            width: 260
            height: 900
            required property var view
            required property var library
            property alias bar: sidebarInWindow
            property var imported: []
            DropArea {
                z: -1
                anchors.fill: parent
                keys: ["text/uri-list"]
                onDropped: (drop) => {
                    window.imported = drop.urls.map(String)
                    drop.accept(Qt.CopyAction)
                }
            }
            LibrarySidebar {
                id: sidebarInWindow
                width: 260
                height: 900
                view: window.view
                library: window.library
            }
        }
    }

    TestCase {
        name: "Sidebar"
        when: windowShown

        function make(library) {
            const bar = createTemporaryObject(sidebarComponent, root, { view: library.view, library: library.library })
            verify(bar)
            return bar
        }
        function visibleRows(item, out) {
            if (!item.visible) return out
            if (item.Accessible && item.Accessible.role === Accessible.ListItem && item.title !== undefined)
                out.push(item.title)
            for (let i = 0; i < item.children.length; ++i)
                visibleRows(item.children[i], out)
            return out
        }

        function test_emptyLibrary() {
            const library = libraries.create()
            const bar = make(library)
            verify(findChild(bar, "emptyHint").visible)
            // As low as the sidebar of the smallest window: the hint stands below the meetings'
            // heading, not over it.
            bar.height = 330
            const hint = findChild(bar, "emptyHint")
            const heading = findChild(bar, "meetingsHeading")
            tryVerify(() => heading && heading.visible)
            waitForRendering(bar)
            verify(hint.mapToItem(bar, 0, 0).y >= heading.mapToItem(bar, 0, 0).y + heading.height,
                   "hint at " + hint.mapToItem(bar, 0, 0).y + ", heading at " + heading.mapToItem(bar, 0, 0).y)
            const rows = visibleRows(bar, [])
            compare(rows.slice(0, 4), ["Neues Meeting", "Aufgaben", "Fragen", "Personen"])
            library.addMeeting("Planung", 0)
            tryVerify(() => !findChild(bar, "emptyHint").visible)
        }

        // What the first search makes is made once the search field takes the keyboard, not before.
        function test_theSearchIsMadeReadyWhenTheFieldTakesTheKeyboard() {
            const library = libraries.create()
            library.addMeeting("Planung", 0)
            const bar = make(library)
            library.settle()
            compare(library.searchMapsBuilt(), 0)
            mouseClick(findChild(bar, "searchField"))
            tryVerify(() => library.searchMapsBuilt() === 1, 60000)
        }

        // Thousands of meetings in the last days and more dated after today: the list holds the
        // recent ones and the nearest later ones, and rows are made for what is in sight, also
        // after scrolling to the end.
        function test_manyMeetingsMakeOnlyTheRowsInSight() {
            const library = libraries.create()
            library.addMeetings("Später", 3000, -3)
            library.addMeetings("Jüngst", 2000, 0)
            const bar = make(library)
            waitForRendering(bar)
            const titles = library.view.meetings.titles()
            compare(titles.filter((t) => t.startsWith("Jüngst")).length, 2000)
            // Of the later ones only the nearest, under their day above today.
            compare(titles.filter((t) => t.startsWith("Später")).length, 20)
            compare(titles[1], "Später 2981")
            compare(titles[20], "Später 3000")
            compare(titles[21], "Heute")
            const made = () => {
                let count = 0
                const stack = [bar]
                while (stack.length > 0) {
                    const item = stack.pop()
                    if (item.rowId !== undefined && item.isSelected !== undefined) ++count
                    for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
                }
                return count
            }
            verify(made() < 100, "rows made: " + made())
            const list = findChild(bar, "sidebarList")
            list.positionViewAtEnd()
            waitForRendering(bar)
            verify(rowTitled(bar, "Jüngst 2000") !== null)
            verify(made() < 200, "rows made: " + made())
        }

        // Sections that arrive after the sidebar is shown grow the list's head: the navigation
        // stays in sight at the top.
        function test_navigationStaysAtTheTopAsSectionsArrive() {
            const library = libraries.create()
            const bar = make(library)
            waitForRendering(bar)
            const list = findChild(bar, "sidebarList")
            for (let i = 0; i < 6; ++i) library.addArea("Bereich " + i)
            for (let i = 0; i < 6; ++i) library.addTag("Tag " + i, library.addMeeting("Treffen " + i, i))
            waitForRendering(bar)
            const top = findChild(bar, "navCurrent").mapToItem(list, 0, 0).y
            verify(top >= 0 && top < 40, "navigation at " + top)
        }

        function test_shiftAndCtrlClicks() {
            const library = libraries.create()
            const ids = [library.addMeeting("C", 2), library.addMeeting("B", 1), library.addMeeting("A", 0)]
            const bar = make(library)
            waitForRendering(bar)
            const row = (title) => {
                const stack = [bar]
                while (stack.length > 0) {
                    const item = stack.pop()
                    if (item.title === title && item.rowId !== undefined && item.isSelected !== undefined) return item
                    for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
                }
                return null
            }
            mouseClick(row("A"))
            compare(library.selectedMeeting(), ids[2])
            mouseClick(row("C"), 10, 10, Qt.LeftButton, Qt.ShiftModifier)
            compare(library.selectedMeetings().length, 3)
            compare(library.selectedMeeting(), ids[2])
            verify(row("B").isSelected)
            mouseClick(row("B"), 10, 10, Qt.LeftButton, Qt.ControlModifier)
            compare(library.selectedMeetings().length, 2)
            verify(!row("B").isSelected)
        }

        function test_newAreaThroughTheDialog() {
            const library = libraries.create()
            const bar = make(library)
            waitForRendering(bar)
            // The dialog is made when first asked for.
            verify(findChild(bar, "nameDialog") === null)
            mouseClick(findChild(bar, "addArea"))
            const dialog = findChild(bar, "nameDialog")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Neuer Bereich")
            keyClick(Qt.Key_K)
            keyClick(Qt.Key_U)
            compare(library.view.nameDraft, "ku")
            mouseClick(findChild(bar, "saveName"))
            tryVerify(() => !dialog.visible)
            library.settle()
            compare(library.areaNames(), ["ku"])
            tryVerify(() => visibleRows(bar, []).indexOf("ku") >= 0)
        }

        function test_tagsFitThreeLinesThenMore() {
            const library = libraries.create()
            for (let i = 0; i < 30; ++i)
                library.addTag("tag" + (i < 10 ? "0" : "") + i)
            const bar = make(library)
            waitForRendering(bar)
            const flow = findChild(bar, "tagFlow")
            const more = findChild(bar, "moreTags")
            tryVerify(() => more.visible)
            compare(more.text, "Mehr")
            const shown = library.view.tags.count
            verify(shown > 0 && shown < 30)
            // Three lines of chips plus the button's line at most.
            verify(flow.height < 4 * 30)
            mouseClick(more)
            compare(library.view.tags.count, 30)
            compare(more.text, "Weniger")
        }

        function test_longNameStaysOneLine() {
            const library = libraries.create()
            let name = "Sehr lang "
            while (name.length < 10000) name += name
            library.addArea(name + "\nzweite Zeile \u05D0\u05D1")
            const bar = make(library)
            waitForRendering(bar)
            const stack = [bar]
            let found = null
            while (stack.length > 0 && !found) {
                const item = stack.pop()
                if (item.title !== undefined && item.title.indexOf("Sehr lang") === 0 && item.rowId === undefined
                        && item.disclosure !== undefined)
                    found = item
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            verify(found)
            compare(found.height, 28)
            verify(found.width <= bar.width)
        }

        function rowTitled(bar, title) {
            const stack = [bar]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.title === title && item.isSelected !== undefined && item.visible) return item
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            return null
        }
        // The entries a menu shows, top to bottom; "-" for a divider.
        function entries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (!item.visible) continue
                out.push(item.text !== undefined ? item.text : "-")
            }
            return out
        }

        function test_scopeMenusAndTheTemplateSubmenu() {
            const library = libraries.create()
            const zeta = library.addTemplate("Zeta-Runde")
            const alpha = library.addTemplate("Abstimmung")
            const area = library.addArea("Kunden")
            library.addProject("Nord", area)
            library.addTag("wichtig")
            const bar = make(library)
            waitForRendering(bar)
            // Made at its first use, not with the sidebar.
            verify(findChild(bar, "scopeMenu") === null)
            const menu = openMenuOf(bar, "Kunden", "scopeMenu")
            const templates = findChild(bar, "templateMenu")
            compare(entries(menu), ["Projekt hinzufügen", "Umbenennen", "Farbe", "Vorlage für Zusammenfassungen",
                                    "Transkripte aufbewahren", "Fragen zu diesem Bereich …", "-", "Löschen …"])
            // A closed submenu's entries are not shown yet: all of them.
            const titles = []
            for (let i = 0; i < templates.count; ++i) titles.push(templates.itemAt(i).text)
            compare(titles[0], "Standard")
            verify(titles.indexOf("Abstimmung") > 0 && titles.indexOf("Abstimmung") < titles.indexOf("Zeta-Runde"))
            // "Standard" checked while the area has no preset; the entry carries its symbol.
            verify(templates.itemAt(0).checked)
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).subMenu === templates) verify(String(menu.itemAt(i).icon.source) !== "")
            templates.itemAt(titles.indexOf("Abstimmung")).triggered()
            compare(library.scopeTemplate(area), alpha)
            menu.close()
            tryVerify(() => !menu.visible)

            // Opened again, it reads the preset back.
            mouseClick(rowTitled(bar, "Kunden"), 20, 10, Qt.RightButton)
            tryVerify(() => menu.opened)
            verify(!templates.itemAt(0).checked)
            verify(templates.itemAt(titles.indexOf("Abstimmung")).checked)
            templates.itemAt(0).triggered()
            compare(library.scopeTemplate(area), "")
            menu.close()
            tryVerify(() => !menu.visible)

            mouseClick(rowTitled(bar, "Nord"), 20, 10, Qt.RightButton)
            tryVerify(() => menu.opened)
            compare(entries(menu), ["Anheften", "-", "Umbenennen", "Vorlage für Zusammenfassungen",
                                    "Transkripte aufbewahren", "Fragen zu diesem Projekt …", "-", "Löschen …"])
            menu.close()
            tryVerify(() => !menu.visible)

            mouseClick(findChild(bar, "tagFlow").children[0], 5, 5, Qt.RightButton)
            tryVerify(() => menu.opened)
            compare(entries(menu), ["Umbenennen", "Farbe", "-", "Löschen …"])
            menu.close()
        }

        // A closed submenu's entries, visible or not yet.
        function allEntries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i)
                out.push(menu.itemAt(i).text !== undefined ? menu.itemAt(i).text : "-")
            return out
        }
        function subMenuTitled(menu, title) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).subMenu && menu.itemAt(i).text === title) return menu.itemAt(i).subMenu
            return null
        }
        function entryTitled(menu, title) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).text === title) return menu.itemAt(i)
            return null
        }
        function checkedEntries(menu) {
            const out = []
            for (let i = 0; i < menu.count; ++i)
                if (menu.itemAt(i).checked) out.push(menu.itemAt(i).text)
            return out
        }
        // `menu` is the menu or, for one not made yet, its object name; the menu, once open.
        function openMenuOf(bar, title, menu) {
            tryVerify(() => rowTitled(bar, title) !== null)
            mouseClick(rowTitled(bar, title), 20, 10, Qt.RightButton)
            if (typeof menu === "string") menu = findChild(bar, menu)
            verify(menu !== null)
            tryVerify(() => menu.opened)
            return menu
        }
        function closeMenu(menu) {
            menu.close()
            tryVerify(() => !menu.visible)
            waitForRendering(menu.parent)
        }

        // A meeting's tags on its row: three dots and "+1" for four; a chip of the popup filters the
        // list by that tag.
        function test_meetingRowTagsFilterByATag() {
            const library = libraries.create()
            const id = library.addMeeting("Planung", 0)
            const names = ["alpha", "beta", "gamma", "delta"]
            const tagIds = {}
            for (let i = 0; i < names.length; ++i) {
                tagIds[names[i]] = library.addTag(names[i], id)
                library.setTagColor(tagIds[names[i]], i + 1)
            }
            const bar = make(library)
            waitForRendering(bar)
            const row = rowTitled(bar, "Planung")
            const cluster = findChild(row, "tagCluster")
            verify(cluster.visible)
            compare(cluster.Accessible.name, "Tags: alpha, beta, delta, gamma")
            compare(findChild(cluster, "moreTagCount").text, "+1")
            mouseClick(cluster)
            const popup = findChild(cluster, "tagPopup")
            tryVerify(() => popup.opened)
            let chip = null
            const stack = [popup.contentItem]
            while (stack.length > 0 && !chip) {
                const item = stack.pop()
                if (item.modelData !== undefined && item.name === "gamma") chip = item
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            verify(chip)
            mouseClick(chip)
            tryVerify(() => !popup.visible)
            compare(library.historyScope(), "tag " + tagIds["gamma"])
            compare(library.pageName(), "history")
        }

        // The tasks entry counts the user's own overdue open tasks: not one due today, not a done
        // one, not someone else's.
        function test_overdueBadgeOnTasks() {
            const library = libraries.create()
            const me = library.addContact("Ich", true)
            const other = library.addContact("Petra", false)
            const meeting = library.addMeeting("Planung", 3)
            library.addTask(meeting, me, -1, false)
            library.addTask(meeting, me, 0, false)
            library.addTask(meeting, me, -2, true)
            library.addTask(meeting, other, -2, false)
            const bar = make(library)
            // Made when the count arrives.
            tryVerify(() => findChild(findChild(bar, "navTasks"), "badge") !== null)
            const badge = findChild(findChild(bar, "navTasks"), "badge")
            tryVerify(() => badge.visible)
            compare(badge.children[0].text, "1")
            library.addTask(meeting, me, -5, false)
            tryCompare(badge.children[0], "text", "2")
            compare(findChild(findChild(bar, "navChat"), "badge"), null)
        }

        // However many areas and projects arrive, the list makes only the rows in sight, and once
        // it has laid them out, also after a search, it draws no further frame.
        function test_manyProjectsMakeOnlyTheRowsInSightAndThenNoFrames() {
            const library = libraries.create()
            library.addMeetings("Runde", 20, 1)
            const bar = make(library)
            waitForRendering(bar)
            for (let a = 0; a < 10; ++a) {
                const area = library.addArea("Bereich " + a)
                for (let p = 0; p < 10; ++p)
                    library.addProject("Projekt " + a + "-" + p, area)
            }
            library.settle()
            tryVerify(() => rowTitled(bar, "Projekt 0-0") !== null)
            let made = 0
            const stack = [bar]
            while (stack.length > 0) {
                const item = stack.pop()
                if (item.isSelected !== undefined && String(item.title).startsWith("Projekt ")) ++made
                for (let i = 0; i < item.children.length; ++i) stack.push(item.children[i])
            }
            verify(made > 0 && made < 60, "project rows made: " + made)
            // A search takes the areas out of the list and puts them back before the meetings.
            library.library.searchText = "Runde"
            library.settle()
            library.library.searchText = ""
            library.settle()
            tryVerify(() => rowTitled(bar, "Projekt 0-0") !== null)
            wait(200)
            const window = bar.Window.window
            let frames = 0
            const counted = () => { ++frames }
            window.frameSwapped.connect(counted)
            wait(400)
            window.frameSwapped.disconnect(counted)
            compare(frames, 0)
        }

        // The groups below the meeting hits keep their rows from one search to the next: an
        // emptied group does not give them away.
        function test_searchGroupsKeepTheirRowsForTheNextSearch() {
            const library = libraries.create()
            library.addArea("Vertrieb")
            library.addContact("Vera Vertrieb", false)
            library.addMeetings("Runde", 3, 1)
            const bar = make(library)
            waitForRendering(bar)
            const search = () => {
                library.library.searchText = "Vertrieb"
                library.settle()
                tryVerify(() => rowTitled(bar, "Vera Vertrieb") !== null)
                // Laid out: the list's own area row is hidden, the project group's hit shown.
                waitForRendering(bar)
                const scope = rowTitled(bar, "Vertrieb")
                verify(scope !== null && scope.symbol === "square.stack", "the area's hit")
                return [scope, rowTitled(bar, "Vera Vertrieb")]
            }
            const first = search()
            library.library.searchText = ""
            library.settle()
            tryVerify(() => rowTitled(bar, "Vera Vertrieb") === null)
            // The area row of the list is back; the scope hit is gone.
            wait(100)
            const again = search()
            verify(again[0] === first[0], "the project group made its row anew")
            verify(again[1] === first[1], "the people group made its row anew")
        }

        // The chevron of an area folds its projects away and back; the title does not.
        function test_chevronFoldsAnAreasProjects() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            library.addProject("Nord", area)
            library.addProject("Süd", area)
            const bar = make(library)
            waitForRendering(bar)
            const areaRow = rowTitled(bar, "Kunden")
            const chevron = findChild(areaRow, "chevron")
            verify(chevron.visible)
            compare(chevron.Accessible.name, "Projekte einklappen")
            verify(rowTitled(bar, "Nord") !== null && rowTitled(bar, "Süd") !== null)
            mouseClick(chevron)
            tryVerify(() => rowTitled(bar, "Nord") === null && rowTitled(bar, "Süd") === null)
            compare(findChild(rowTitled(bar, "Kunden"), "chevron").Accessible.name, "Projekte ausklappen")
            // The title scopes the history to the area and leaves the fold as it is.
            mouseClick(rowTitled(bar, "Kunden"), 60, 10)
            compare(library.historyScope(), "area " + area)
            verify(rowTitled(bar, "Nord") === null)
            mouseClick(findChild(rowTitled(bar, "Kunden"), "chevron"))
            tryVerify(() => rowTitled(bar, "Nord") !== null)
            // A project row has no chevron.
            compare(findChild(rowTitled(bar, "Nord"), "chevron"), null)
        }

        // Every entry of a meeting's menu, each acting on the library.
        function test_meetingMenuEntries() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            const north = library.addProject("Nord", area)
            const id = library.addMeeting("Planung", 0)
            const back = library.addMeeting("Rückblick", 1)
            library.addTag("wichtig", id)
            library.addTag("später")
            const bar = make(library)
            waitForRendering(bar)
            verify(findChild(bar, "meetingMenu") === null)
            const menu = openMenuOf(bar, "Planung", "meetingMenu")
            compare(entries(menu), ["Anheften", "-", "Ablegen in", "Tags", "-", "Umbenennen", "-",
                                    "In den Papierkorb"])
            const filing = subMenuTitled(menu, "Ablegen in")
            compare(allEntries(filing), ["Kein Projekt", "Kunden", "Nur im Bereich", "Nord"])
            compare(checkedEntries(filing), [])
            entryTitled(filing, "Nord").triggered()
            compare(library.filing(id), area + " " + north)
            closeMenu(menu)

            openMenuOf(bar, "Planung", menu)
            compare(checkedEntries(subMenuTitled(menu, "Ablegen in")), ["Nord"])
            entryTitled(subMenuTitled(menu, "Ablegen in"), "Nur im Bereich").triggered()
            compare(library.filing(id), area + " -")
            closeMenu(menu)

            openMenuOf(bar, "Planung", menu)
            compare(checkedEntries(subMenuTitled(menu, "Ablegen in")), ["Nur im Bereich"])
            entryTitled(subMenuTitled(menu, "Ablegen in"), "Kein Projekt").triggered()
            compare(library.filing(id), "- -")
            const tagging = subMenuTitled(menu, "Tags")
            compare(allEntries(tagging), ["später", "wichtig", "-", "Neuer Tag …"])
            compare(checkedEntries(tagging), ["wichtig"])
            entryTitled(tagging, "später").triggered()
            compare(library.meetingTags(id).sort(), ["später", "wichtig"])
            closeMenu(menu)

            openMenuOf(bar, "Planung", menu)
            entryTitled(subMenuTitled(menu, "Tags"), "wichtig").triggered()
            compare(library.meetingTags(id), ["später"])
            entryTitled(menu, "Anheften").triggered()
            verify(library.pinned(id))
            closeMenu(menu)

            openMenuOf(bar, "Planung", menu)
            compare(entries(menu)[0], "Lösen")
            entryTitled(menu, "Lösen").triggered()
            verify(!library.pinned(id))
            closeMenu(menu)

            openMenuOf(bar, "Planung", menu)
            entryTitled(subMenuTitled(menu, "Tags"), "Neuer Tag …").triggered()
            closeMenu(menu)
            tryVerify(() => findChild(bar, "nameDialog").opened)
            compare(findChild(bar, "nameDialog").title, "Neuer Tag")
            compare(library.view.nameDraft, "")
            library.view.cancelNaming()
            tryVerify(() => !findChild(bar, "nameDialog").visible)

            openMenuOf(bar, "Planung", menu)
            entryTitled(menu, "Umbenennen").triggered()
            closeMenu(menu)
            const dialog = findChild(bar, "nameDialog")
            tryVerify(() => dialog.opened)
            compare(library.view.nameDraft, "Planung")
            library.view.cancelNaming()
            tryVerify(() => !dialog.visible)

            // The other meeting's menu acts on that meeting only.
            openMenuOf(bar, "Rückblick", menu)
            entryTitled(menu, "In den Papierkorb").triggered()
            closeMenu(menu)
            verify(library.inTrash(back))
            // The list's rows go by the model: a row handed back for reuse stays in the tree unseen.
            tryVerify(() => library.view.meetings.titles().indexOf("Rückblick") < 0)
            verify(!library.inTrash(id))
            verify(rowTitled(bar, "Planung") !== null)
        }

        // A meeting the trash refuses stays listed, and the sidebar says why under its list until
        // the next move to the trash succeeds.
        function test_aFailedMoveToTheTrashIsShownInTheSidebar() {
            const library = libraries.create()
            const bad = library.addMeeting("Gesperrt", 1)
            const good = library.addMeeting("Planung", 0)
            library.refuseTrashOf("Gesperrt")
            const bar = make(library)
            waitForRendering(bar)
            const error = findChild(bar, "trashError")
            verify(error)
            verify(!error.visible)
            const menu = openMenuOf(bar, "Gesperrt", "meetingMenu")
            entryTitled(menu, "In den Papierkorb").triggered()
            closeMenu(menu)
            verify(!library.inTrash(bad))
            tryVerify(() => error.visible)
            verify(findChild(error, "trashErrorText").text.indexOf("refused") >= 0, findChild(error, "trashErrorText").text)
            compare(error.Accessible.role, Accessible.AlertMessage)
            // Drawn inside the sidebar, above the account button, not over it.
            const account = findChild(bar, "accountButton")
            const errorBottom = error.mapToItem(bar, 0, error.height).y
            verify(errorBottom <= account.mapToItem(bar, 0, 0).y, errorBottom + " > " + account.mapToItem(bar, 0, 0).y)
            verify(error.mapToItem(bar, 0, 0).y >= 0)
            openMenuOf(bar, "Planung", menu)
            entryTitled(menu, "In den Papierkorb").triggered()
            closeMenu(menu)
            verify(library.inTrash(good))
            tryVerify(() => !error.visible)
        }

        // Two selected meetings share one menu; its tag entries give the tag to both.
        function test_selectionMenuTagsEveryMeeting() {
            const library = libraries.create()
            const first = library.addMeeting("Planung", 0)
            const second = library.addMeeting("Rückblick", 1)
            const third = library.addMeeting("Ausblick", 2)
            library.addTag("wichtig")
            const bar = make(library)
            waitForRendering(bar)
            mouseClick(rowTitled(bar, "Planung"))
            mouseClick(rowTitled(bar, "Rückblick"), 10, 10, Qt.LeftButton, Qt.ControlModifier)
            const menu = openMenuOf(bar, "Rückblick", "multiMenu")
            const tagging = subMenuTitled(menu, "Tag vergeben")
            compare(allEntries(tagging), ["wichtig"])
            entryTitled(tagging, "wichtig").triggered()
            closeMenu(menu)
            compare(library.meetingTags(first), ["wichtig"])
            compare(library.meetingTags(second), ["wichtig"])
            compare(library.meetingTags(third), [])
        }

        // "Farbe" gives an area a colour and "Keine" takes it away; a tag's colours have no "Keine".
        function test_scopeMenuColours() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            const tag = library.addTag("wichtig", library.addMeeting("Planung", 0))
            const bar = make(library)
            waitForRendering(bar)
            const menu = openMenuOf(bar, "Kunden", "scopeMenu")
            let colours = subMenuTitled(menu, "Farbe")
            verify(colours)
            compare(allEntries(colours)[0], "Keine")
            compare(allEntries(colours).length, 9)
            compare(library.areaColor(area), -1)
            colours.itemAt(4).triggered()
            compare(library.areaColor(area), 3)
            closeMenu(menu)
            tryVerify(() => rowTitled(bar, "Kunden").tint === 3)
            openMenuOf(bar, "Kunden", menu)
            entryTitled(colours, "Keine").triggered()
            compare(library.areaColor(area), -1)
            closeMenu(menu)
            tryVerify(() => rowTitled(bar, "Kunden").tint === -1)

            const before = library.tagColor(tag)
            mouseClick(findChild(bar, "tagFlow").children[0], 5, 5, Qt.RightButton)
            tryVerify(() => menu.opened)
            colours = subMenuTitled(menu, "Farbe")
            compare(allEntries(colours).length, 8)
            verify(allEntries(colours).indexOf("Keine") < 0)
            const other = (before + 5) % 8
            colours.itemAt(other).triggered()
            compare(library.tagColor(tag), other)
            closeMenu(menu)
            compare(library.areaColor(area), -1, "the tag's colour leaves the area alone")
        }

        // "Fragen zu diesem Bereich …" and "… Projekt …" open the questions about that place.
        function test_scopeMenuAsksAboutTheAreaOrProject() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            const north = library.addProject("Nord", area)
            const bar = make(library)
            waitForRendering(bar)
            compare(library.chatScope(), "all")
            const menu = openMenuOf(bar, "Kunden", "scopeMenu")
            entryTitled(menu, "Fragen zu diesem Bereich …").triggered()
            closeMenu(menu)
            compare(library.pageName(), "chat")
            compare(library.chatScope(), "project " + area)
            library.library.select("current")
            openMenuOf(bar, "Nord", menu)
            entryTitled(menu, "Fragen zu diesem Projekt …").triggered()
            closeMenu(menu)
            compare(library.pageName(), "chat")
            compare(library.chatScope(), "project " + north)
        }

        // "Wie allgemein" is checked while the area has no period of its own; chosen, it removes the
        // area's period, at once when the general period deletes nothing, else after "Jetzt löschen?".
        function test_retentionAsGeneral() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            const old = library.addMeeting("Alt", 40)
            library.assignToArea(old, area)
            library.setSummary(old, "# Alt")
            const bar = make(library)
            waitForRendering(bar)
            const menu = openMenuOf(bar, "Kunden", "scopeMenu")
            const retention = subMenuTitled(menu, "Transkripte aufbewahren")
            verify(retention)
            compare(allEntries(retention), ["Wie allgemein", "Nie löschen", "30 Tage", "90 Tage", "1 Jahr"])
            compare(checkedEntries(retention), ["Wie allgemein"])
            entryTitled(retention, "Nie löschen").triggered()
            closeMenu(menu)
            compare(library.view.retentionChoice(area), "-1")

            // No general period: "Wie allgemein" counts as never and is stored at once.
            library.setGeneralRetention(0)
            openMenuOf(bar, "Kunden", menu)
            compare(checkedEntries(retention), ["Nie löschen"])
            entryTitled(retention, "Wie allgemein").triggered()
            closeMenu(menu)
            verify(!library.view.retentionPending)
            compare(library.view.retentionChoice(area), "general")

            // A general period of 30 days would take the 40-day-old summary: asked first.
            library.view.chooseRetention(area, "-1")
            library.setGeneralRetention(30)
            openMenuOf(bar, "Kunden", menu)
            entryTitled(retention, "Wie allgemein").triggered()
            closeMenu(menu)
            verify(library.view.retentionPending)
            compare(library.view.retentionChoice(area), "-1")
            const alert = findChild(bar, "retentionAlert")
            tryVerify(() => alert.opened)
            verify(findChild(bar, "retentionMessage").text.indexOf("von 1 älteren Meeting(s)") >= 0)
            library.view.confirmRetention()
            compare(library.view.retentionChoice(area), "general")
            compare(library.purges(), 1)
            alert.close()
            tryVerify(() => !alert.visible)

            // With a general period of 90 days the same choice deletes nothing: stored at once.
            library.view.chooseRetention(area, "-1")
            library.setGeneralRetention(90)
            library.view.chooseRetention(area, "general")
            verify(!library.view.retentionPending)
            compare(library.view.retentionChoice(area), "general")
        }

        // The area menu adds a project through the name dialog and deletes the area after asking;
        // the project menu pins the project.
        function test_areaAndProjectMenuEntries() {
            const library = libraries.create()
            const area = library.addArea("Kunden")
            const north = library.addProject("Nord", area)
            library.file(library.addMeeting("Planung", 0), north)
            const bar = make(library)
            waitForRendering(bar)
            const menu = openMenuOf(bar, "Kunden", "scopeMenu")
            entryTitled(menu, "Projekt hinzufügen").triggered()
            closeMenu(menu)
            const dialog = findChild(bar, "nameDialog")
            tryVerify(() => dialog.opened)
            compare(dialog.title, "Neues Projekt")
            library.view.nameDraft = "Süd"
            mouseClick(findChild(bar, "saveName"))
            tryVerify(() => !dialog.visible)
            library.settle()
            compare(library.projectNames(area).sort(), ["Nord", "Süd"])

            openMenuOf(bar, "Nord", menu)
            entryTitled(menu, "Anheften").triggered()
            verify(library.projectPinned(north))
            closeMenu(menu)
            openMenuOf(bar, "Nord", menu)
            compare(entries(menu)[0], "Lösen")
            entryTitled(menu, "Lösen").triggered()
            verify(!library.projectPinned(north))
            closeMenu(menu)

            openMenuOf(bar, "Kunden", menu)
            entryTitled(menu, "Löschen …").triggered()
            closeMenu(menu)
            const asking = findChild(bar, "deleteDialog")
            tryVerify(() => asking.opened)
            compare(library.view.deleteTitle, "Bereich „Kunden“ löschen?")
            compare(findChild(bar, "deleteMessage").text,
                    "2 Projekte werden mitgelöscht. 1 Meeting bleiben erhalten, nur ohne Bereich und Projekt.")
            mouseClick(findChild(bar, "confirmDelete"))
            tryVerify(() => !asking.visible)
            library.settle()
            compare(library.areaNames(), [])
            tryVerify(() => rowTitled(bar, "Kunden") === null)
            verify(rowTitled(bar, "Planung") !== null)
        }

        function test_dragPreviewShowsTheRowsNameOnPaper() {
            const library = libraries.create()
            const bar = make(library)
            waitForRendering(bar)
            const preview = findChild(bar, "dragPreview")
            let url, size
            bar.preparePreview("meeting", "  \n ", (made, drawn) => { url = made; size = drawn })
            tryVerify(() => url !== undefined)
            verify(String(url) !== "")
            compare(preview.title, "Meeting")
            // Drawn at the card's size for this name, not the size of the name before.
            compare(size.width, Math.ceil(preview.width))
            verify(size.width > 12 + 13 + 6 + 40)
            compare(preview.symbol, "doc.text")
            verify(Qt.colorEqual(preview.color, Tokens.paper))
            compare(preview.radius, 6)

            let name = "Projekt "
            while (name.length < 10000) name += name
            url = undefined
            bar.preparePreview("project", name + "\nzweite", (made, drawn) => { url = made; size = drawn })
            tryVerify(() => url !== undefined)
            compare(size.width, Math.ceil(preview.width))
            compare(preview.symbol, "folder")
            // One elided line, however long the name.
            verify(preview.height < 40)
            verify(preview.width <= 12 + 13 + 6 + 280)
            // Never in sight.
            verify(preview.x + preview.width <= 0)
        }

        function test_filesDroppedOnAMeetingRow() {
            const library = libraries.create()
            const id = library.addMeeting("Planung", 0)
            library.addMeeting("Rückblick", 1)
            const window = createTemporaryObject(windowComponent, root, { view: library.view, library: library.library })
            const bar = window.bar
            waitForRendering(bar)
            const row = rowTitled(bar, "Planung")
            const pdf = "file:///tmp/folien.pdf"

            // Without attachments the row leaves files to the window's import.
            verify(library.dragFilesOver(row, [pdf]))
            verify(!row.dropHighlight)
            verify(library.dropFilesOn(row))
            compare(window.imported, [pdf])
            compare(library.attached(), [])
            window.imported = []

            library.takeFiles()
            verify(library.dragFilesOver(row, [pdf, "file:///tmp/Notizen.docx"]))
            compare(library.view.fileTarget, id)
            verify(row.dropHighlight && row.neutralHighlight)
            verify(library.dropFilesOn(row))
            compare(library.view.fileTarget, "")
            compare(library.attached(), [id + " /tmp/folien.pdf", id + " /tmp/Notizen.docx"])

            // Leaving takes the highlight away; a web link is no file.
            verify(library.dragFilesOver(row, [pdf]))
            library.leaveWith(row)
            compare(library.view.fileTarget, "")
            library.dragFilesOver(row, ["https://example.org/folien.pdf"])
            compare(library.view.fileTarget, "")
            verify(!row.dropHighlight)
            library.leaveWith(row)
            compare(library.attached().length, 2)
            compare(window.imported, [])
        }

        // Files another program hands over other than as a file manager's list: KDE's and GNOME's
        // lists, paths as text, a file's data with its name. A text selection is no file.
        function test_filesHandedOverAsOtherTypesOnAMeetingRow() {
            const library = libraries.create()
            const id = library.addMeeting("Planung", 0)
            const window = createTemporaryObject(windowComponent, root, { view: library.view, library: library.library })
            const bar = window.bar
            waitForRendering(bar)
            const row = rowTitled(bar, "Planung")
            library.takeFiles()
            const notes = library.makeFile("Notizen.txt")
            const cases = [
                { formats: { "application/x-kde-urilist": "file:///tmp/kde.pdf\r\n" }, attached: "/tmp/kde.pdf" },
                { formats: { "x-special/gnome-copied-files": "copy\nfile:///tmp/gnome.pdf" }, attached: "/tmp/gnome.pdf" },
                { formats: { "text/plain": notes + "\n" }, attached: notes },
                { formats: { "image/png": "PNG", "application/x-kde-suggestedfilename": "Skizze" }, attached: "Skizze.png" },
            ]
            for (const c of cases) {
                verify(library.dragDataOver(row, c.formats), JSON.stringify(c.formats))
                compare(library.view.fileTarget, id)
                verify(row.dropHighlight)
                verify(library.dropFilesOn(row))
                compare(library.view.fileTarget, "")
                const last = library.attached()[library.attached().length - 1]
                verify(last.startsWith(id + " "), last)
                verify(last.endsWith(c.attached), last + " for " + c.attached)
            }
            compare(library.attached().length, cases.length)
            // The data went into a drop folder of its own.
            const image = library.attached()[3].slice(id.length + 1)
            verify(image.startsWith(library.dropFolderRoot() + "/veskara-drop-"), image)

            verify(!library.dragDataOver(row, { "text/plain": "ein Satz", "text/html": "<b>ein Satz</b>" }))
            compare(library.view.fileTarget, "")
            verify(!row.dropHighlight)
            verify(!library.dropFilesOn(row))
            compare(library.attached().length, cases.length)
            compare(window.imported, [])
        }

        // Files the attachments refuse: the dragging program hears that nothing was taken, the
        // window's import does not take them instead, and the refusal shows at the row they were
        // dropped on, not at another.
        function test_aRefusedDropIsAnsweredOnItsRow() {
            const library = libraries.create()
            const id = library.addMeeting("Planung", 0)
            library.addMeeting("Rückblick", 1)
            const window = createTemporaryObject(windowComponent, root, { view: library.view, library: library.library })
            const bar = window.bar
            waitForRendering(bar)
            const row = rowTitled(bar, "Planung")
            const other = rowTitled(bar, "Rückblick")
            library.takeFiles()
            const refusal = "„Aufnahme.mp3“ ist Audio oder Video. Das kommt über „Datei transkribieren …“ als eigenes Meeting, nicht als Anhang."
            library.refuseFiles(refusal)
            verify(library.dragFilesOver(row, ["file:///tmp/Aufnahme.mp3"]))
            verify(!library.dropFilesOn(row))
            compare(window.imported, [])
            compare(library.attached(), [])
            const tip = findChild(row, "fileRefusal")
            verify(tip)
            tryVerify(() => tip.visible)
            compare(tip.text, refusal)
            verify(!findChild(other, "fileRefusal").visible)
            // Readable in either appearance: WCAG's ratio of its text on its box, laid over the
            // sidebar's paper, is at least 4.5.
            const started = Tokens.appearance
            for (const appearance of ["light", "dark"]) {
                Tokens.apply(appearance)
                const box = tip.background.color, paper = Tokens.paper
                const over = Qt.rgba(box.r * box.a + paper.r * (1 - box.a), box.g * box.a + paper.g * (1 - box.a),
                                     box.b * box.a + paper.b * (1 - box.a), 1)
                const lum = c => [c.r, c.g, c.b].map(v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4))
                                 .reduce((sum, v, i) => sum + v * [0.2126, 0.7152, 0.0722][i], 0)
                const [x, y] = [lum(tip.contentItem.color), lum(over)].sort((p, q) => q - p)
                verify((x + 0.05) / (y + 0.05) >= 4.5, appearance + ": contrast " + (x + 0.05) / (y + 0.05))
            }
            Tokens.apply(started)

            // A drop taken whole takes the refusal away.
            library.refuseFiles("")
            verify(library.dragFilesOver(row, ["file:///tmp/folien.pdf"]))
            verify(library.dropFilesOn(row))
            tryVerify(() => !tip.visible)
        }
    }
}
