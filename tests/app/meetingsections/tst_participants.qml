import QtQuick
import QtTest
import TestWaits
import Veskara.MeetingPage
import Veskara.MeetingSections

// The participants row on a stored meeting's page state: names with commas, the add popover's
// list and "neu anlegen", Return adding a person, and the row following the page's new document.
Item {
    id: root
    width: 700
    height: 500

    Component {
        id: rowComponent
        Item {
            property alias meetingId: page.meetingId
            property alias row: row
            MeetingPage { id: page }
            ParticipantsRow { id: row; page: page }
        }
    }

    TestCase {
        name: "ParticipantsRow"
        when: windowShown

        function names(view) {
            const out = []
            for (let i = 0; i < view.row.children.length; ++i)
                if (view.row.children[i].objectName === "participant") out.push(view.row.children[i].text)
            return out
        }
        function matches(view) {
            const out = []
            const popover = findChild(view.row, "participantPopover")
            const column = popover.contentItem.children[0]
            for (let i = 0; i < column.children.length; ++i)
                if (column.children[i].objectName === "match") out.push(column.children[i].text)
            return out
        }
        function type(text) { for (const ch of text) keyClick(ch) }

        function test_addAndCreate() {
            const lib = libraries.create()
            const meeting = lib.addMeeting("Planung")
            lib.addContact("Mira", true)
            const anna = lib.addContact("Anna")
            lib.addContact("Ben")
            lib.participate(anna, meeting)
            const view = createTemporaryObject(rowComponent, root, { meetingId: meeting })
            tryCompare(view.row.row, "lead", "mit")
            compare(names(view), ["Anna"])

            mouseClick(findChild(view.row, "addParticipant"))
            const popover = findChild(view.row, "participantPopover")
            tryCompare(popover, "opened", true)
            compare(matches(view), ["Mira", "Ben"])
            verify(!findChild(view.row, "createButton").visible)
            // Typing a participant's name offers no second contact of it.
            type("anna")
            compare(matches(view), [])
            verify(!findChild(view.row, "createButton").visible)
            keyClick(Qt.Key_Return)
            tryCompare(popover, "visible", false)
            compare(lib.contactCount(), 3)

            mouseClick(findChild(view.row, "addParticipant"))
            tryCompare(popover, "opened", true)
            type("Carla")
            const create = findChild(view.row, "createButton")
            verify(create.visible)
            compare(create.text, "„Carla“ neu anlegen")
            mouseClick(create)
            tryCompare(popover, "visible", false)
            compare(view.row.row.query, "")
            tryVerify(() => names(view).length === 2)
            compare(names(view), ["Anna,", "Carla"])
            compare(lib.contactCount(), 4)
        }
    }
}
