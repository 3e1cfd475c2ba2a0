import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import Veskara.People

// The new-person sheet as the user meets it: picking a known person stores a correction, a new
// person goes through the form, and a hostile name stays one plain, cut line that stores nothing.
Item {
    id: root
    width: 900
    height: 700

    TestCase {
        id: testCase
        name: "NewPersonSheet"
        when: windowShown

        Component { id: sheetComponent; NewPersonSheet {} }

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
            return found
        }
        function open(lib, name) {
            const sheet = createTemporaryObject(sheetComponent, root, { library: lib.library, name: name, requestId: "r1" })
            sheet.open()
            tryVerify(() => sheet.opened)
            return sheet
        }

        function test_pickingAKnownPerson() {
            const lib = libraries.create()
            lib.addContact("Ich", true)
            lib.addContact("Hans Müller", false, [], "Nordwind")
            lib.addContact("Clara")
            const sheet = open(lib, "Mueller")
            const finished = []
            sheet.finished.connect(id => finished.push(id))
            const rows = findAll(sheet.contentItem, "candidateRow")
            // Both others, the own contact never; nearest name first ("Clara" is 6 edits from
            // "Mueller", "Hans Müller" 7).
            compare(rows.map(r => r.text), ["Clara", "Hans Müller"])
            mouseClick(rows[1])
            tryVerify(() => !sheet.opened)
            compare(finished, ["r1"])
            compare(lib.corrections(), ["Mueller -> Müller"])
        }

        function test_creatingThroughTheForm() {
            const lib = libraries.create()
            const sheet = open(lib, "Mueller")
            const finished = []
            sheet.finished.connect(id => finished.push(id))
            mouseClick(findAll(sheet.contentItem, "newPersonCreate")[0])
            const editor = findAll(sheet, "newPersonEditor")[0]
            tryVerify(() => editor.opened)
            compare(finished, [])
            const nameField = findAll(editor.contentItem, "editorName")[0]
            compare(nameField.text, "Mueller")
            nameField.forceActiveFocus()
            // The test keyboard has no umlauts: the typed text goes in as the field reports an edit.
            nameField.text = "Müller"
            nameField.textEdited()
            keyClick(Qt.Key_Return)
            tryVerify(() => !editor.opened)
            compare(finished, ["r1"])
            compare(lib.corrections(), ["Mueller -> Müller"])
        }

        function test_hostileNameIsOnePlainCutLineAndStoresNothing() {
            const lib = libraries.create()
            lib.addContact("Anna")
            let name = "<b>Zeile</b>\n\t\u0007"
            for (let i = 0; i < 1000; ++i) name += "xxxxxxxxxx"
            const sheet = open(lib, name)
            const finished = []
            sheet.finished.connect(id => finished.push(id))
            const heading = findAll(sheet.contentItem, "newPersonHeading")[0]
            verify(heading.textFormat === Text.PlainText)
            verify(heading.truncated)
            verify(heading.lineCount === 1)
            verify(sheet.width <= 400)
            mouseClick(findAll(sheet.contentItem, "newPersonCancel")[0])
            tryVerify(() => !sheet.opened)
            compare(finished, ["r1"])
            compare(lib.corrections(), [])
            compare(lib.contactCount(), 1)
        }
    }
}
