import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI
import Veskara.DictionaryViews

Item {
    id: root
    width: 700
    height: 600

    Component {
        id: sheetComponent
        QuickDictionaryView {
            parent: root
        }
    }

    TestCase {
        name: "QuickDictionarySheet"
        when: windowShown

        property var lib
        property var sheet
        property var finishedIds: []

        function show(wrong, line) {
            lib.setDraft(wrong, line)
            finishedIds = []
            sheet = createTemporaryObject(sheetComponent, root, { library: lib.model, mirror: lib.mirror })
            sheet.finished.connect(id => finishedIds.push(id))
            sheet.open()
            tryCompare(sheet, "opened", true)
            return sheet
        }
        function find(name) {
            const item = findChild(sheet.contentItem, name)
            verify(item !== null, name)
            return item
        }
        function chips() {
            const flow = find("wordChips")
            const found = []
            for (let i = 0; i < flow.children.length; ++i)
                if (flow.children[i].objectName === "wordChip") found.push(flow.children[i])
            return found
        }
        function chip(word) {
            const all = chips()
            for (let i = 0; i < all.length; ++i)
                if (all[i].text === word) return all[i]
            fail("no chip " + word)
        }

        function init() {
            lib = libraries.create()
        }

        function test_wordsOfTheLineAreChipsThatBuildTheWrongSpelling() {
            show("", "Die kuber-Netis läuft, oder?")
            verify(find("wordHint").visible)
            compare(chips().map(c => c.text), ["Die", "kuber", "Netis", "läuft", "oder"])
            verify(!find("wrongField").activeFocus && !find("rightField").activeFocus)
            // Laid out in a row, in the order of the line.
            tryVerify(() => chip("kuber").x > chip("Die").x && chip("Netis").x > chip("kuber").x)

            mouseClick(chip("kuber"))
            mouseClick(chip("Netis"))
            compare(find("wrongField").text, "kuber Netis")
            verify(chip("kuber").chosen && chip("Netis").chosen && !chip("Die").chosen)
            tryVerify(() => find("rightField").activeFocus)
            mouseClick(chip("kuber"))
            compare(find("wrongField").text, "kuber Netis kuber")
        }

        // The chips are reached by Tab as well, drawn with the focus ring, and Space takes the word.
        function test_theKeyboardChoosesAWordChip() {
            show("", "Die kuber-Netis läuft, oder?")
            find("wrongField").forceActiveFocus()
            let reached = null
            for (let i = 0; i < 20 && !reached; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                if (item && item.objectName === "wordChip") reached = item
            }
            verify(reached, "Tab never reached a word")
            verify(reached.visualFocus && reached.background.border.width > 0, "the focus is not drawn")
            const word = reached.text
            keyClick(Qt.Key_Space)
            compare(find("wrongField").text, word)
            verify(chip(word).chosen)
        }

        function test_aSelectedWordOpensWithoutChipsAndTheFocusInRichtig() {
            show("Brianzi", "")
            verify(!find("wordHint").visible)
            verify(!find("wordChips").visible)
            compare(find("wrongField").text, "Brianzi")
            tryVerify(() => find("rightField").activeFocus)
        }

        function test_nothingToStartFromPutsTheFocusIntoFalschErkannt() {
            show("", "")
            verify(!find("wordHint").visible)
            tryVerify(() => find("wrongField").activeFocus)
        }

        function test_returnSavesWhenACorrectionIsTyped() {
            const meeting = lib.addMeeting("Planung")
            lib.addLine(meeting, "wir nehmen Brianzi")
            show("Brianzi", "")
            const save = find("saveButton")
            tryVerify(() => find("rightField").activeFocus)
            keyClick(Qt.Key_Space)
            keyClick(Qt.Key_Space)
            compare(sheet.correction.right, "  ")
            verify(!save.enabled)
            keyClick(Qt.Key_Backspace)
            keyClick(Qt.Key_Backspace)
            keyClick("B"); keyClick("r"); keyClick("e"); keyClick("y")
            verify(save.enabled)
            const id = lib.draftId()
            keyClick(Qt.Key_Return)
            tryCompare(sheet, "visible", false)
            compare(finishedIds, [id])
            compare(lib.storedTerms(), "Brey|[\"Brianzi\"]|")
            compare(lib.storedLines(meeting), "wir nehmen Brey")
        }

        function test_aFailedSaveStaysOpenInRedWithTheInputKept() {
            const area = lib.addArea("Arbeit")
            lib.show(lib.addMeeting("Planung", area))
            show("Brianzi", "")
            compare(find("scopeField").displayText, "Arbeit")
            find("rightField").text = "Breyanzi"
            sheet.correction.right = "Breyanzi"
            lib.refuseTerms()
            mouseClick(find("saveButton"))
            const error = find("saveError")
            tryVerify(() => error.visible)
            verify(!sheet.correction.saving)
            verify(find("saveButton").enabled)
            verify(error.text.length > 0)
            compare(error.color, Tokens.systemRed)
            verify(sheet.visible)
            compare(find("wrongField").text, "Brianzi")
            compare(find("rightField").text, "Breyanzi")
            compare(find("scopeField").displayText, "Arbeit")
            compare(finishedIds, [])
            compare(lib.storedTerms(), "")
        }

        function test_abbrechenClosesWithoutStoring() {
            show("Brianzi", "")
            sheet.correction.right = "Breyanzi"
            mouseClick(find("cancelButton"))
            tryCompare(sheet, "visible", false)
            compare(finishedIds.length, 1)
            compare(lib.storedTerms(), "")
        }

        // A save once started cannot be cancelled: Abbrechen is off and Escape does nothing until
        // the result is in; the stored correction then closes the sheet.
        function test_aRunningSaveCannotBeCancelled() {
            const meeting = lib.addMeeting("Planung")
            lib.addLine(meeting, "wir nehmen Brianzi")
            show("Brianzi", "")
            sheet.correction.right = "Breyanzi"
            lib.holdWrites()
            mouseClick(find("saveButton"))
            verify(sheet.correction.saving)
            verify(!find("cancelButton").enabled)
            mouseClick(find("cancelButton"))
            keyClick(Qt.Key_Escape)
            wait(50)
            verify(sheet.visible)
            compare(finishedIds, [])
            lib.releaseWrites()
            tryCompare(sheet, "visible", false)
            compare(finishedIds.length, 1)
            compare(lib.storedLines(meeting), "wir nehmen Breyanzi")
        }

        // A save that fails after the user tried to leave is shown in the sheet, which stayed.
        function test_aSaveThatFailsWhileTheUserWaitsIsShownInTheSheet() {
            show("Brianzi", "")
            sheet.correction.right = "Breyanzi"
            lib.refuseTerms()
            lib.holdWrites()
            mouseClick(find("saveButton"))
            keyClick(Qt.Key_Escape)
            mouseClick(find("cancelButton"))
            lib.releaseWrites()
            const error = find("saveError")
            tryVerify(() => error.visible)
            verify(sheet.visible)
            verify(find("cancelButton").enabled)
            compare(finishedIds, [])
            mouseClick(find("cancelButton"))
            tryCompare(sheet, "visible", false)
        }

        // Bringing the application to the front pulls the shared file: a term the sibling wrote
        // meanwhile (no cross-process signal reaches this test) arrives then.
        function test_comingToTheFrontPullsTheSharedDictionary() {
            verify(lib.openShare())
            tryVerify(() => !lib.sharePulling())
            lib.siblingPuts("Kubernetes", "[]")
            wait(100)
            compare(lib.storedTerms(), "")
            lib.comeToTheFront()
            tryVerify(() => lib.storedTerms() === "Kubernetes|[]|")
        }

        function test_thePickerOffersEveryScopeAndSavesInTheChosenOne() {
            const area = lib.addArea("Arbeit")
            const project = lib.addProject("Messe", area)
            show("", "")
            const picker = find("scopeField")
            compare(picker.displayText, "Alle Meetings")
            compare(picker.count, 3)
            picker.currentIndex = 2
            picker.activated(2)
            compare(sheet.correction.scopeId, project)
            compare(picker.displayText, "Arbeit › Messe")
            sheet.correction.right = "Messestand"
            mouseClick(find("saveButton"))
            tryCompare(sheet, "visible", false)
            compare(lib.storedTerms(), "Messestand|[]|" + project.replace(/-/g, ""))
        }
    }
}
