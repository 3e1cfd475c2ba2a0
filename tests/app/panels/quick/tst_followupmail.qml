import QtQuick
import QtTest
import TestWaits
import KeltoUI
import ChatKit

// The follow-up mail sheet from the keyboard: "Ton und Aufbau" is a Tab stop that opens and
// closes the tone's choices with Space and Return and says whether they are open, and
// "Vorschlag wiederherstellen" is reached and pressed as a click would.
Item {
    id: root
    width: 640
    height: 720

    Component {
        id: sheetComponent
        FollowUpMailSheet {}
    }
    SignalSpy { id: closedSpy; signalName: "closed" }

    TestCase {
        name: "FollowUpMail"
        when: windowShown

        function open() {
            const sheet = createTemporaryObject(sheetComponent, root, { mail: ChatKit.followUpMail() })
            closedSpy.clear()
            closedSpy.target = sheet
            sheet.forceActiveFocus()
            return sheet
        }
        // Tab until the item named `objectName` has the focus; the stops on the way.
        function tabTo(objectName) {
            const stops = []
            for (let i = 0; i < 30; ++i) {
                keyClick(Qt.Key_Tab)
                const item = root.Window.activeFocusItem
                if (item && item.objectName === objectName) return item
                stops.push(item ? item.objectName + " " + item.Accessible.name : "none")
            }
            fail("Tab never reached " + objectName + ": " + stops)
        }

        function test_theToneRowIsADisclosureReachedByTab_data() {
            return [{ tag: "Space", key: Qt.Key_Space }, { tag: "Return", key: Qt.Key_Return }]
        }
        function test_theToneRowIsADisclosureReachedByTab(data) {
            const sheet = open()
            tryCompare(sheet.mail, "writing", false)
            const toggle = tabTo("toneToggle")
            compare(toggle.Accessible.name, "Ton und Aufbau")
            compare(toggle.Accessible.role, Accessible.Button)
            compare(ChatKit.disclosureStates(toggle), ["expandable", "collapsed"])
            verify(findChild(toggle, "focusRing").border.width > 0, "the focus is not drawn")
            const instruction = findChild(sheet, "mailInstruction")
            verify(!instruction.visible)
            keyClick(data.key)
            verify(sheet.showsTone)
            verify(instruction.visible)
            compare(ChatKit.disclosureStates(toggle), ["expandable", "expanded"])
            keyClick(data.key)
            verify(!sheet.showsTone)
            compare(ChatKit.disclosureStates(toggle), ["expandable", "collapsed"])
            // The key toggled the row and did not reach the sheet, whose Return opens the mail.
            compare(closedSpy.count, 0)
        }

        function test_theSuggestionIsRestoredFromTheKeyboard() {
            const sheet = open()
            tryCompare(sheet.mail, "writing", false)
            sheet.showsTone = true
            sheet.mail.instruction = "Förmlich."
            const restore = tabTo("restoreInstruction")
            compare(restore.Accessible.name, "Vorschlag wiederherstellen")
            verify(findChild(restore, "focusRing").border.width > 0, "the focus is not drawn")
            keyClick(Qt.Key_Space)
            compare(sheet.mail.instruction, "Freundlich und knapp")
            // Hidden now, it hands the keyboard to the instruction.
            verify(!restore.visible)
            compare(root.Window.activeFocusItem, findChild(sheet, "mailInstruction"))
            compare(closedSpy.count, 0)
        }
    }
}
