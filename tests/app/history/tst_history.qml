import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import Veskara.History

// The history page over a real library: paging with the progress indicator, the empty states, a
// preset applied once, the sidebar's search followed with highlighted snippets, the range picker
// setting a custom period that "Filter zurücksetzen" keeps, a change with three pages loaded, a
// click on a row's blank space, and a library that cannot be read.
Item {
    id: root
    width: 1000
    height: 700

    Component { id: pageComponent; HistoryView { width: 1000; height: 700 } }

    TestCase {
        name: "HistoryPage"
        when: windowShown

        function find(item, name) { return findChild(item, name) }
        // The page over what was planted, once the main window's state has taken it in.
        function open() {
            libraries.current().settle()
            const page = createTemporaryObject(pageComponent, root)
            waitForRendering(page)
            return page
        }
        function scrollToEnd(page) {
            const list = find(page, "historyList")
            list.positionViewAtEnd()
            wait(0)
        }
        function menuItem(menu, text) {
            for (let i = 0; i < menu.count; ++i) {
                const item = menu.itemAt(i)
                if (item && item.text === text) return item
            }
            return null
        }
        function cellOf(picker, year, month, day) {
            waitForRendering(picker)
            const grid = find(picker, "monthGrid")
            for (let i = 0; i < grid.children.length; ++i) {
                const cell = grid.children[i]
                if (cell.objectName === "dayCell" && cell.date.getFullYear() === year
                        && cell.date.getMonth() === month - 1 && cell.date.getDate() === day) return cell
            }
            return null
        }

        function test_pagesOfAHundred_data() {
            return [{ tag: "0", meetings: 0, loaded: 0, progress: false, count: "0 Meetings" },
                    { tag: "100", meetings: 100, loaded: 100, progress: false, count: "100 Meetings" },
                    { tag: "101", meetings: 101, loaded: 100, progress: true, count: "101 Meetings" }]
        }
        function test_pagesOfAHundred(data) {
            const lib = libraries.create()
            lib.addMeetings(data.meetings, "Runde")
            const page = open()
            const state = page.historyState
            compare(find(page, "countText").text, data.count)
            compare(state.loadedCount, data.loaded)
            const empty = find(page, "emptyText")
            compare(empty.visible, data.meetings === 0)
            if (data.meetings === 0) {
                compare(empty.text, "Noch keine Meetings.")
                return
            }
            const list = find(page, "historyList")
            verify(list.visible)
            scrollToEnd(page)
            const indicator = find(page, "progressIndicator")
            tryCompare(state, "loadedCount", data.meetings)
            verify(state.exhausted)
            tryCompare(indicator, "visible", false)
            if (data.progress) {
                // The last row was read on its own page, under the first page's section.
                compare(find(page, "countText").text, "101 Meetings")
            }
        }

        function test_theProgressIndicatorShowsWhileMoreIsToBeRead() {
            const lib = libraries.create()
            lib.addMeetings(101, "Runde")
            const page = open()
            const indicator = find(page, "progressIndicator")
            verify(indicator.visible)
            compare(page.historyState.loadedCount, 100)
        }

        function test_noMeetingsForTheFilters() {
            const lib = libraries.create()
            lib.addMeetings(3, "Runde")
            const page = open()
            page.historyState.chooseSpeakers("assigned")
            compare(page.historyState.loadedCount, 0)
            compare(find(page, "emptyText").text, "Keine Meetings für diese Filter.")
            verify(find(page, "resetButton").visible)
        }

        function test_aPresetOnceThenTheSidebarsSearch() {
            const lib = libraries.create()
            const ids = lib.addMeetings(3, "Runde")
            lib.setNotes(ids[1], "Das Budget für Q3 und noch ein Budget")
            lib.presetHistory("budget", "")
            const page = open()
            verify(!lib.hasPreset())
            compare(lib.searchText(), "budget")
            compare(find(page, "searchText").text, "\u201Ebudget\u201C")
            tryCompare(page.historyState, "loading", false)
            compare(page.historyState.loadedCount, 1)
            const row = find(page, "historyRow")
            const snippet = find(row, "snippetText")
            verify(snippet.visible)
            compare(snippet.hits, ["Budget", "Budget"])
            verify(snippet.text.indexOf("\u0001") < 0 && snippet.text.indexOf("\u0002") < 0)
            compare(snippet.lineCount, 1)

            // Each keystroke in the sidebar reaches the page at once.
            lib.setSearchText("Runde 3")
            compare(page.historyState.search, "Runde 3")
            verify(page.historyState.loading)
            tryCompare(page.historyState, "loading", false)
            compare(page.historyState.loadedCount, 1)
            compare(find(find(page, "historyRow"), "titleText").text, "Runde 3")
            compare(find(page, "searchText").text, "\u201ERunde 3\u201C")
            lib.setSearchText("  ")
            compare(find(page, "searchText").text, "\u201E  \u201C")
            compare(page.historyState.loadedCount, 3)
            compare(page.historyState.countText, "3 Meetings")
        }

        function test_theRangePickerSetsACustomPeriodThatResetKeeps() {
            const lib = libraries.create()
            lib.addMeetings(40, "Runde") // one a day back from 10 March 2026
            const page = open()
            const periodButton = find(page, "periodMenuButton")
            compare(periodButton.text, "Zeitraum: alle")
            const menu = find(page, "periodMenu")
            mouseClick(periodButton)
            tryCompare(menu, "opened", true)
            const years = menu.itemAt(4)
            compare(years.text, "2026")
            const range = menuItem(menu, "Von – bis …")
            verify(range)
            mouseClick(range)
            tryCompare(menu, "visible", false)
            compare(periodButton.text, "Von – bis")
            const popover = find(page, "rangePopover")
            tryCompare(popover, "opened", true)
            const picker = find(popover.contentItem, "rangePicker")
            verify(picker)
            // Custom range over the last three months: the picker shows its start's month.
            compare(find(picker, "monthTitle").text, "Dezember 2025")
            mouseClick(find(picker, "nextMonth"))
            mouseClick(find(picker, "nextMonth"))
            mouseClick(find(picker, "nextMonth"))
            compare(find(picker, "monthTitle").text, "März 2026")
            mouseClick(cellOf(picker, 2026, 3, 8))
            mouseClick(cellOf(picker, 2026, 3, 4))
            compare(find(picker, "pickerDay").text, "Mi., 4.03. – So., 8.03.")
            mouseClick(find(picker, "applyButton"))
            tryCompare(popover, "visible", false)
            compare(page.historyState.loadedCount, 5)
            compare(find(page, "rangeButton").text, "Mi., 4.03. – So., 8.03.")

            // The reset keeps the range: "Von – bis …" opens on it again.
            mouseClick(find(page, "resetButton"))
            compare(page.historyState.loadedCount, 40)
            verify(!find(page, "rangeButton").visible)
            page.historyState.chooseRange()
            tryCompare(popover, "opened", true)
            compare(page.historyState.loadedCount, 5)
            compare(find(popover.contentItem, "pickerDay").text, "Mi., 4.03. – So., 8.03.")
            keyClick(Qt.Key_Escape)
            tryCompare(popover, "visible", false)
            verify(!page.historyState.pickingRange)
        }

        function test_aChangeWithThreePagesLoadedReloadsTheFirstPage() {
            const lib = libraries.create()
            const ids = lib.addMeetings(350, "Runde")
            const page = open()
            scrollToEnd(page)
            tryCompare(page.historyState, "loadedCount", 200)
            scrollToEnd(page)
            tryCompare(page.historyState, "loadedCount", 300)
            lib.rename(ids[0], "Umbenannt")
            tryCompare(page.historyState, "loadedCount", 100)
            verify(!page.historyState.exhausted)
        }

        function test_theBlankSpaceOfARowOpensTheMeeting() {
            const lib = libraries.create()
            const ids = lib.addMeetings(2, "Runde")
            const page = open()
            const row = find(page, "historyRow")
            verify(row)
            compare(find(row, "titleText").text, "Runde 1")
            mouseClick(row, row.width - 20, row.height / 2)
            compare(lib.pageName(), "meeting")
            compare(lib.selectedMeeting().toLowerCase(), ids[0].toLowerCase())
        }

        function test_longAndOddTitlesKeepOneLine() {
            const lib = libraries.create()
            lib.addMeetingAt("x".repeat(10000), "2026-03-01T10:00:00Z", -1)
            lib.addMeetingAt("Zeile eins\nZeile zwei\u0001", "2026-03-02T10:00:00Z", -1)
            lib.addMeetingAt("\u200Fשלום Planung", "9999-12-31T10:00:00Z", 60)
            const page = open()
            compare(page.historyState.loadedCount, 3)
            const list = find(page, "historyList")
            const rows = []
            for (let i = 0; i < list.contentItem.children.length; ++i)
                if (list.contentItem.children[i].objectName === "historyRow") rows.push(list.contentItem.children[i])
            compare(rows.length, 3)
            for (const row of rows) {
                const title = find(row, "titleText")
                compare(title.lineCount, 1)
                verify(title.width <= row.width)
            }
        }

        function test_aLibraryThatCannotBeReadSaysSo() {
            const lib = libraries.create()
            lib.addMeetings(3, "Runde")
            const page = open()
            compare(page.historyState.loadedCount, 3)
            lib.breakMeetingTable()
            page.historyState.reload()
            const empty = find(page, "emptyText")
            verify(empty.visible)
            verify(empty.text !== "Noch keine Meetings.")
            verify(empty.text.length > 0)
            compare(empty.text, page.historyState.failure)
        }
    }
}
