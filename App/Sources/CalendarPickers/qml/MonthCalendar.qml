import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI
import Veskara.CalendarPickers

// The month grid of the pickers: the month's title with the month buttons, the weekday labels
// from Monday to Sunday and six rows of day cells. All rules live in `calendarState`.
Column {
    id: calendar
    required property MonthCalendarState calendarState

    width: 252
    spacing: 8

    Row {
        width: parent.width
        height: 22
        spacing: 6
        Text {
            objectName: "monthTitle"
            width: parent.width - 3 * 22 - 3 * parent.spacing
            anchors.verticalCenter: parent.verticalCenter
            text: calendar.calendarState.monthTitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font: Fonts.typewriter(15)
            color: Tokens.ink
        }
        IconButton {
            objectName: "previousMonth"
            size: 22
            symbol: "chevron.left"
            text: qsTr("Vorheriger Monat")
            onClicked: calendar.calendarState.shift(-1)
        }
        T.AbstractButton {
            objectName: "thisMonth"
            width: 22
            height: 22
            hoverEnabled: true
            text: qsTr("Dieser Monat")
            Accessible.role: Accessible.Button
            Accessible.name: text
            HoverTip { text: parent.text }
            onClicked: calendar.calendarState.showThisMonth()
            contentItem: Item {
                Rectangle {
                    anchors.centerIn: parent
                    width: 6
                    height: 6
                    radius: 3
                    color: Tokens.graphite
                }
            }
        }
        IconButton {
            objectName: "nextMonth"
            size: 22
            symbol: "chevron.right"
            text: qsTr("Nächster Monat")
            onClicked: calendar.calendarState.shift(1)
        }
    }

    Row {
        Repeater {
            model: calendar.calendarState.weekdays
            delegate: Text {
                required property string modelData
                width: calendar.width / 7
                horizontalAlignment: Text.AlignHCenter
                text: modelData
                textFormat: Text.PlainText
                font.pixelSize: 11
                font.weight: Font.Medium
                color: Tokens.graphite
                Accessible.ignored: true
            }
        }
    }

    Grid {
        objectName: "monthGrid"
        columns: 7
        rowSpacing: 4
        columnSpacing: 0
        Repeater {
            model: calendar.calendarState.days
            delegate: DayCell {
                width: calendar.width / 7
                onPicked: date => calendar.calendarState.pick(date)
            }
        }
    }
}
