import QtQuick
import QtTest
import TestWaits
import ChatKit
import Veskara.Attachments

// The attachments row of a stored meeting at the width the meeting page gives it in the smallest
// window (960 px) and in a common one (1200 px): at any count every attachment, the add button
// and the row's message lie inside the row, so none is cut off or pushed out of the window.
Item {
    id: root
    width: 1000
    height: 900

    Component {
        id: rowComponent
        AttachmentsRow {}
    }
    Component {
        id: markComponent
        ReadingMark { visible: false }
    }

    TestCase {
        name: "AttachmentsRow"
        when: windowShown

        function findChild(item, name) {
            if (!item) return null
            if (item.objectName === name) return item
            for (let i = 0; i < item.children.length; ++i) {
                const found = findChild(item.children[i], name)
                if (found) return found
            }
            return null
        }

        // Each shown item below `item` that a user reads or presses: its name and its box in the row.
        function shownBoxes(row, item, out) {
            for (let i = 0; i < item.children.length; ++i) {
                const child = item.children[i]
                if (!child.visible || child.width <= 0) continue
                if (child.objectName.startsWith("attachment-") || child.objectName === "addAttachmentButton"
                        || child instanceof Text) {
                    const box = child.mapToItem(row, 0, 0, child.width, child.height)
                    out.push({ name: child.objectName || child.text, box: box })
                }
                shownBoxes(row, child, out)
            }
            return out
        }

        // The mark of a reading draws its arc once it shows (it is made hidden, as the row makes it).
        function test_theReadingMarkDrawsOnceShown() {
            const mark = createTemporaryObject(markComponent, root)
            waitForRendering(mark)
            mark.visible = true
            // Pixels unlike the ring's empty middle: the arc.
            tryVerify(() => {
                const image = grabImage(mark)
                const middle = image.pixel(image.width / 2, image.height / 2)
                let inked = 0
                for (let x = 0; x < image.width; ++x)
                    for (let y = 0; y < image.height; ++y)
                        if (!Qt.colorEqual(image.pixel(x, y), middle)) ++inked
                return inked > 8
            }, 60000, "the arc is drawn")
        }

        function test_everythingStaysInsideTheRow_data() {
            const cases = []
            // The page's document column: the window less the sidebar (240) and its line, less 88.
            for (const width of [960 - 241 - 88, 1200 - 241 - 88])
                for (const count of [0, 1, 4, 8, 20])
                    cases.push({ tag: width + " px, " + count, width: width, count: count })
            return cases
        }

        function test_everythingStaysInsideTheRow(data) {
            const meeting = ChatKit.addMeeting()
            ChatKit.attach(meeting, data.count)
            const row = createTemporaryObject(rowComponent, root, { width: data.width, meetingId: meeting })
            tryCompare(row.model, "count", data.count)
            ChatKit.refuse(meeting, ["Mitschnitt vom Dienstag mit dem Vertrieb.mp3", "setup.exe"])
            tryVerify(() => row.model.error.length > 0)
            const error = findChild(row, "errorLine")
            tryVerify(() => error.visible)
            waitForRendering(row)
            const boxes = shownBoxes(row, row, [])
            let buttons = 0
            for (const b of boxes) {
                if (b.name.startsWith("attachment-")) ++buttons
                verify(b.box.x >= 0 && b.box.x + b.box.width <= data.width + 0.5,
                       b.name + " lies at " + b.box.x + " to " + (b.box.x + b.box.width) + " of " + data.width)
                verify(b.box.y >= 0 && b.box.y + b.box.height <= row.height + 0.5, b.name + " lies below the row")
            }
            compare(buttons, data.count)
            verify(boxes.some(b => b.name === "addAttachmentButton"), "the add button shows")
            verify(boxes.some(b => typeof b.name === "string" && b.name.indexOf("setup.exe") >= 0),
                   "the refusal shows")
        }
    }
}
