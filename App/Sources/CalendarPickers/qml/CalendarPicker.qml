import QtQuick
import KeltoUI
import Veskara.CalendarPickers

// Picks one date. Setting `date` hands the picker its starting value (the grid shows its month);
// the caller learns the choice only on "Übernehmen", through `pick`. The host closes its popover.
CalendarFrame {
    id: picker
    property alias date: working.from
    signal pick(date chosen)

    summary: working.summary
    onToday: working.today()
    onApply: picker.pick(working.from)

    MonthCalendarState { id: working }
    MonthCalendar { calendarState: working }
}
