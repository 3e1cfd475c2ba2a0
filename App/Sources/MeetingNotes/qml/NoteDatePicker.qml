import QtQuick
import Veskara.CalendarPickers

// The calendar of a clicked date phrase, a file of its own: the notes load the calendar's types
// with the first phrase clicked, not with every page that shows notes.
CalendarPicker {
    objectName: "datePicker"
}
