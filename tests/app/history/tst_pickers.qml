import QtQuick
import QtTest
import TestWaits
import Veskara.CalendarPickers

// Both pickers on their own, on the library's clock (10 March 2026, 10:00 in Berlin): the month
// grid and its header, the band and the circles of a range drawn where the clicks put them, the
// ring of today, "Heute", the month buttons, and "Übernehmen" by click and by Return.
Item {
    id: root
    width: 400
    height: 500

    Component { id: singleComponent; CalendarPicker {} }
    Component { id: rangeComponent; RangeCalendarPicker {} }
    SignalSpy { id: spy; signalName: "pick" }

    TestCase {
        name: "Pickers"
        when: windowShown

        function find(item, name) { return findChild(item, name) }
        function cells(picker) {
            const grid = find(picker, "monthGrid")
            const out = []
            for (let i = 0; i < grid.children.length; ++i)
                if (grid.children[i].objectName === "dayCell") out.push(grid.children[i])
            return out
        }
        function cellOf(picker, month, day) {
            return cells(picker).find(c => c.date.getMonth() === month - 1 && c.date.getDate() === day)
        }
        // What each cell of the grid shows: O circle, = band, r ring, t band and ring, . nothing.
        function drawn(picker) {
            let out = ""
            for (const cell of cells(picker)) {
                const circle = find(cell, "selection").visible
                const band = find(cell, "band").visible
                const ring = find(cell, "todayRing").visible
                out += circle ? "O" : band && ring ? "t" : band ? "=" : ring ? "r" : "."
            }
            return out
        }

        function test_theGridOfAMonth() {
            libraries.create()
            const picker = createTemporaryObject(singleComponent, root, { date: new Date(2026, 2, 20, 15, 0) })
            compare(find(picker, "monthTitle").text, "März 2026")
            compare(find(picker, "pickerDay").text, "Fr., 20.03.")
            const all = cells(picker)
            compare(all.length, 42)
            compare(all[0].date.getDate(), 23) // Monday 23 February
            compare(all[0].inMonth, false)
            compare(all[41].date.getDate(), 5) // Sunday 5 April
            // The 20th chosen, today (the 10th) ringed.
            const d = drawn(picker)
            compare(d.length, 42)
            compare(d.indexOf("r"), 15)
            compare(d.indexOf("O"), 25)
            compare(d.replace(/\./g, ""), "rO")
            mouseClick(find(picker, "previousMonth"))
            compare(find(picker, "monthTitle").text, "Februar 2026")
            compare(cells(picker)[0].date.getDate(), 26) // February 2026 begins on a Sunday
            compare(find(picker, "pickerDay").text, "Fr., 20.03.") // navigation never changes the choice
            mouseClick(find(picker, "thisMonth"))
            compare(find(picker, "monthTitle").text, "März 2026")
        }

        function test_singlePickerHeuteAndNoon() {
            libraries.create()
            const picker = createTemporaryObject(singleComponent, root, { date: new Date(2026, 0, 5, 8, 0) })
            spy.target = picker
            spy.clear()
            // Apply without a click hands back the start unchanged.
            mouseClick(find(picker, "applyButton"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0].getTime(), new Date(2026, 0, 5, 8, 0).getTime())
            // "Heute": the instant, with its time; the month stays.
            mouseClick(find(picker, "todayButton"))
            compare(find(picker, "pickerDay").text, "Di., 10.03.")
            compare(find(picker, "monthTitle").text, "Januar 2026")
            mouseClick(find(picker, "applyButton"))
            compare(spy.signalArguments[1][0].toISOString(), "2026-03-10T09:00:00.000Z")
            // A clicked day is noon; the neighbouring month's day is picked, the month stays.
            mouseClick(cellOf(picker, 2, 1))
            compare(find(picker, "monthTitle").text, "Januar 2026")
            picker.forceActiveFocus()
            keyClick(Qt.Key_Return)
            compare(spy.count, 3)
            compare(spy.signalArguments[2][0].toISOString(), "2026-02-01T11:00:00.000Z")
        }

        function test_rangeClicksBandAndRing() {
            libraries.create()
            const picker = createTemporaryObject(rangeComponent, root,
                                                 { from: new Date(2026, 2, 2, 9, 0), to: new Date(2026, 2, 3, 9, 0) })
            spy.target = picker
            spy.clear()
            mouseClick(cellOf(picker, 3, 10))
            compare(find(picker, "pickerDay").text, "Di., 10.03. – Di., 10.03.")
            mouseClick(cellOf(picker, 3, 5))
            compare(find(picker, "pickerDay").text, "Do., 5.03. – Di., 10.03.")
            // Rows from 23 February: the 5th and the 10th circled, the 6th to the 9th banded.
            compare(drawn(picker).slice(0, 21), "......" + "....O==" + "==O.....")
            mouseClick(find(picker, "applyButton"))
            compare(spy.count, 1)
            compare(spy.signalArguments[0][0].toISOString(), "2026-03-05T11:00:00.000Z")
            compare(spy.signalArguments[0][1].toISOString(), "2026-03-10T11:00:00.000Z")
            // Today inside a band shows both; the same day twice is one circle and no band.
            mouseClick(cellOf(picker, 3, 8))
            mouseClick(cellOf(picker, 3, 12))
            compare(drawn(picker).slice(13, 21), "O=t=O...")
            mouseClick(cellOf(picker, 3, 19))
            mouseClick(cellOf(picker, 3, 19))
            compare(drawn(picker).slice(21, 28), "...O...")
            verify(drawn(picker).indexOf("=") < 0)
            // "Heute" between two clicks: the next click ends the range against now.
            mouseClick(cellOf(picker, 3, 20))
            mouseClick(find(picker, "todayButton"))
            mouseClick(cellOf(picker, 3, 6))
            mouseClick(find(picker, "applyButton"))
            compare(spy.signalArguments[1][0].toISOString(), "2026-03-06T11:00:00.000Z")
            compare(spy.signalArguments[1][1].toISOString(), "2026-03-10T09:00:00.000Z")
        }

        function test_anEndBeforeTheStartIsHandedBackAsItIs() {
            libraries.create()
            const picker = createTemporaryObject(rangeComponent, root,
                                                 { from: new Date(2026, 2, 12, 9, 0), to: new Date(2026, 2, 9, 9, 0) })
            spy.target = picker
            spy.clear()
            compare(drawn(picker).slice(14, 21), "Or.O...")
            mouseClick(find(picker, "applyButton"))
            compare(spy.signalArguments[0][0].getDate(), 12)
            compare(spy.signalArguments[0][1].getDate(), 9)
        }
    }
}
