import QtQuick
import QtTest
import TestWaits
import Veskara.People

// The scope views as the user meets them: the line's links, the row's summary and its menu.
Item {
    id: root
    width: 600
    height: 400

    TestCase {
        id: testCase
        name: "PersonScopes"
        when: windowShown

        Component { id: lineComponent; ScopePeopleLine { width: 400 } }
        Component { id: rowComponent; PersonScopesRow { width: 500 } }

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

        function test_lineLinksOpenThePersonAndHideWhenEmpty() {
            const lib = libraries.create()
            const area = lib.addArea("Vertrieb")
            const project = lib.addProject("Messe", area)
            const anna = lib.addContact("Anna")
            const bert = lib.addContact("Bert")
            lib.setInProject(anna, project, true)
            lib.setInArea(bert, area, true)
            const line = createTemporaryObject(lineComponent, root, { scopeId: area })
            tryCompare(line, "count", 2)
                verify(line.visible)
            const links = findAll(line, "personLink")
            compare(links.map(l => l.text), ["@Anna", "@Bert"])
            mouseClick(links[1])
            compare(lib.selectedPerson(), bert)
            compare(lib.pageName(), "people")

            const empty = createTemporaryObject(lineComponent, root, { scopeId: lib.addArea("Leer") })
            compare(empty.count, 0)
            verify(!empty.visible)
            compare(empty.implicitHeight, 0)
        }

        function test_longLineIsCutToOneLine() {
            const lib = libraries.create()
            const area = lib.addArea("Groß")
            for (let i = 0; i < 30; ++i) lib.setInArea(lib.addContact("Person Nummer " + i), area, true)
            const line = createTemporaryObject(lineComponent, root, { scopeId: area })
            tryCompare(line, "count", 30)
            verify(line.clip)
            const links = findAll(line, "personLink")
            verify(links[29].x > line.width)
            verify(line.height < 2 * links[0].height)
        }

        function test_rowSummaryAndAssignMenu() {
            const lib = libraries.create()
            const anna = lib.addContact("Anna")
            const none = createTemporaryObject(rowComponent, root, { contactId: anna })
            const noneSummary = findAll(none, "scopesSummary")[0]
            compare(noneSummary.text, "Keinem Projekt zugeordnet")
            verify(!findAll(none, "assignButton")[0].enabled)

            const area = lib.addArea("Vertrieb")
            const project = lib.addProject("Messe", area)
                tryVerify(() => findAll(none, "assignButton")[0].enabled)
            const button = findAll(none, "assignButton")[0]
            mouseClick(button)
            const popup = findMenu(none)
            tryVerify(() => popup.opened)
            // heading, "Ganzer Bereich", the project
            compare(popup.count, 3)
            const projectItem = popup.itemAt(2)
            compare(projectItem.text, "Messe")
            verify(!projectItem.checked)
            tryVerify(() => projectItem.y > 0)
            mouseClick(projectItem)
            compare(lib.projectsOf(anna), [project])
            compare(lib.areasOf(anna), [])
            tryCompare(noneSummary, "text", "Vertrieb › Messe")
        }

        function findMenu(item) {
            for (let i = 0; i < item.data.length; ++i)
                if (item.data[i].objectName === "assignMenu") return item.data[i]
            return null
        }
    }
}
