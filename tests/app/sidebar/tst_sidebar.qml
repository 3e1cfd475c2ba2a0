import QtQuick
import QtQuick.Controls
import QtTest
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
            const rows = visibleRows(bar, [])
            compare(rows.slice(0, 4), ["Neues Meeting", "Aufgaben", "Fragen", "Personen"])
            library.addMeeting("Planung", 0)
            tryVerify(() => !findChild(bar, "emptyHint").visible)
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
    }
}
