import QtQuick
import KeltoUI
import Veskara.CalendarPickers

// Picks a period from a start day to an end day: the first click starts a one-day range, the
// second ends it. Setting `from` and `to` hands the picker its starting values; `pick` gets the
// start and the end on "Übernehmen", in the order the picker holds them.
CalendarFrame {
    id: picker
    property alias from: working.from
    property alias to: working.to
    signal pick(date start, date end)

    summary: working.summary
    onToday: working.today()
    onApply: picker.pick(working.from, working.to)

    MonthCalendarState {
        id: working
        range: true
    }
    MonthCalendar { calendarState: working }
}
