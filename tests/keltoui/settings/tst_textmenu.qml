import QtQuick
import QtQuick.Controls
import QtTest
import TestWaits
import KeltoUI

Item {
    id: root
    width: 600
    height: 400

    TextEdit {
        id: transcript
        x: 10; y: 10; width: 300; height: 30
        readOnly: true
        selectByMouse: true
        text: "wir nehmen Brianzi, sagt sie"
    }
    TextField { id: field; x: 10; y: 60; width: 200; text: "kuber netis" }
    TextField { id: password; x: 10; y: 110; width: 200; text: "geheim"; echoMode: TextInput.Password }
    TextEdit { id: label; x: 10; y: 160; width: 200; height: 30; readOnly: true; text: "nur Anzeige" }
    TextEdit {
        id: covered
        x: 300; y: 160; width: 200; height: 30
        readOnly: true
        selectByMouse: true
        text: "unter einer Fläche"
        MouseArea {
            id: owner
            anchors.fill: parent
            acceptedButtons: Qt.RightButton
            property int rightClicks: 0
            onClicked: rightClicks += 1
        }
    }

    Shortcut {
        id: command
        sequence: "Ctrl+Shift+K"
        property int runs: 0
        onActivated: runs += 1
    }

    TestCase {
        name: "TextMenu"
        when: windowShown

        function menu() {
            return TextMenu.currentMenu()
        }
        // The shown entries in order; a separator as "—".
        function entries(m) {
            const shown = []
            for (let i = 0; i < m.count; ++i) {
                const item = m.itemAt(i)
                if (!item.visible) continue
                shown.push(item.text === undefined ? "—" : item.text)
            }
            return shown
        }
        function entry(m, text) {
            for (let i = 0; i < m.count; ++i)
                if (m.itemAt(i).visible && m.itemAt(i).text === text) return m.itemAt(i)
            fail("no entry " + text)
        }
        function rightClickOn(item, x) {
            mouseClick(item, x === undefined ? 5 : x, item.height / 2, Qt.RightButton)
            tryVerify(() => menu() !== null && menu().opened, 60000)
            return menu()
        }
        function closeMenu() {
            if (menu() !== null && menu().opened) {
                menu().close()
                tryVerify(() => menu() === null, 60000)
            }
        }

        function init() {
            textMenuProbe.take()
            transcript.deselect()
            field.deselect()
            root.forceActiveFocus()
        }
        function cleanup() {
            closeMenu()
        }

        function test_aSelectedWordOffersTheLeadingActionFirstAndLeavesTheClipboardAlone() {
            textMenuProbe.setClipboard("vorher")
            transcript.select(11, 19)
            compare(transcript.selectedText, "Brianzi,")
            const m = rightClickOn(transcript, 80)
            compare(entries(m), ["Begriff korrigieren …", "—", "Kopieren", "—", "Alles auswählen"])
            verify(m.itemAt(0).icon.source.toString() !== "", "the book symbol")
            compare(transcript.selectedText, "Brianzi,", "the right press keeps the selection")
            entry(m, "Begriff korrigieren …").triggered()
            compare(textMenuProbe.take(), ["Brianzi,"])
            compare(textMenuProbe.clipboard(), "vorher")
        }

        function test_editableTextOffersCutAndPasteAndCopyOnlyWithASelection() {
            let m = rightClickOn(field)
            compare(entries(m), ["Begriff korrigieren …", "—", "Ausschneiden", "Kopieren", "Einfügen", "—", "Alles auswählen"])
            verify(!entry(m, "Kopieren").enabled)
            verify(!entry(m, "Ausschneiden").enabled)
            entry(m, "Alles auswählen").triggered()
            closeMenu()
            compare(field.selectedText, "kuber netis")
            m = rightClickOn(field)
            verify(entry(m, "Kopieren").enabled)
            entry(m, "Kopieren").triggered()
            compare(textMenuProbe.clipboard(), "kuber netis", "copying is the user's own request")
        }

        function test_hiddenTextOffersNeitherTheLeadingActionNorCopying() {
            password.selectAll()
            const m = rightClickOn(password)
            compare(entries(m), ["Ausschneiden", "Kopieren", "Einfügen", "—", "Alles auswählen"])
            verify(!entry(m, "Kopieren").enabled)
            verify(!entry(m, "Ausschneiden").enabled)
        }

        function test_aRightClickElsewhereClosesTheMenuAndTheNextOpensAFreshOne() {
            const first = rightClickOn(transcript, 80)
            mouseClick(field, 5, field.height / 2, Qt.RightButton)
            tryVerify(() => menu() === null, 60000, "the press outside closes the open menu")
            const second = rightClickOn(field)
            verify(second !== first)
            compare(entries(second).filter(e => e === "Begriff korrigieren …").length, 1)
        }

        function test_textThatCannotBeSelectedAndTextUnderARightClickOwnerGetNoMenu() {
            mouseClick(label, 5, label.height / 2, Qt.RightButton)
            mouseClick(covered, 5, covered.height / 2, Qt.RightButton)
            wait(50)
            verify(menu() === null || !menu().opened)
            compare(owner.rightClicks, 1)
        }

        function test_theMenuKeyOpensItForTheFocusedText() {
            mouseClick(field)
            tryVerify(() => field.activeFocus, 60000)
            keyClick(Qt.Key_Menu)
            tryVerify(() => menu() !== null && menu().opened, 60000)
            compare(menu().target, field)
        }

        // Selectable text that has the focus takes its own keys (copy, select all), not the
        // window's commands.
        function test_theWindowsCommandsWorkWhileSelectableTextHasTheFocus() {
            mouseClick(transcript, 5, transcript.height / 2)
            tryVerify(() => transcript.activeFocus, 60000)
            transcript.select(0, 3)
            const before = command.runs
            keyClick(Qt.Key_K, Qt.ControlModifier | Qt.ShiftModifier)
            compare(command.runs, before + 1)
            keyClick(Qt.Key_A, Qt.ControlModifier)
            compare(transcript.selectedText, transcript.text, "Ctrl+A still selects the text")
        }

        function test_theCommandReadsTheFocusedTextsOwnSelection() {
            textMenuProbe.setClipboard("vorher")
            mouseClick(transcript, 5, transcript.height / 2)
            transcript.select(0, 3)
            compare(textMenuProbe.focusedSelection(), "wir")
            password.forceActiveFocus()
            password.selectAll()
            compare(textMenuProbe.focusedSelection(), "", "hidden text is never read")
            compare(textMenuProbe.clipboard(), "vorher")
        }
    }
}
