import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.MeetingSections

// A day picker: the chosen day's short date over a month grid, "Heute" and "Übernehmen", which
// hands the chosen moment to `pick`.
Column {
    id: picker
    property alias date: state.date
    signal pick(date chosen)

    spacing: 8
    padding: 12

    CalendarPickerState { id: state }

    Text {
        objectName: "pickerDay"
        text: state.dayText
        textFormat: Text.PlainText
        font.pixelSize: 15
        font.weight: Font.DemiBold
        color: Tokens.ink
    }
    Item {
        width: grid.width
        height: monthTitle.implicitHeight
        Text {
            id: monthTitle
            text: state.monthTitle
            textFormat: Text.PlainText
            font.pixelSize: 13
            color: Tokens.ink
        }
        Row {
            anchors.right: parent.right
            spacing: 12
            Text {
                text: "‹"; font.pixelSize: 15; color: Tokens.graphite
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Vorheriger Monat")
                Accessible.onPressAction: state.showMonth(-1)
                MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: state.showMonth(-1) }
            }
            Text {
                text: "›"; font.pixelSize: 15; color: Tokens.graphite
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Nächster Monat")
                Accessible.onPressAction: state.showMonth(1)
                MouseArea { anchors.fill: parent; anchors.margins: -4; onClicked: state.showMonth(1) }
            }
        }
    }
    DayOfWeekRow {
        width: grid.width
        locale: grid.locale
        delegate: Text {
            required property string shortName
            text: shortName
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            font.pixelSize: 11
            color: Tokens.graphite
        }
    }
    MonthGrid {
        id: grid
        objectName: "monthGrid"
        width: 7 * 30
        month: state.shownMonth
        year: state.shownYear
        spacing: 0
        delegate: Rectangle {
            required property int day
            required property int month
            required property int year
            readonly property bool chosen: state.date, state.isSelected(year, month, day)
            implicitWidth: 30
            implicitHeight: 26
            radius: 13
            color: chosen ? Tokens.ribbon : "transparent"
            Accessible.role: Accessible.Button
            Accessible.name: day + ". " + (month === grid.month ? state.monthTitle : "")
            Accessible.selectable: true
            Accessible.selected: chosen
            Accessible.onPressAction: state.selectDay(year, month, day)
            Text {
                anchors.centerIn: parent
                text: parent.day
                textFormat: Text.PlainText
                font.pixelSize: 12
                color: parent.chosen ? Tokens.paper : parent.month === grid.month ? Tokens.ink : Tokens.graphite
            }
        }
        onClicked: date => state.selectDay(date.getFullYear(), date.getMonth(), date.getDate())
    }
    Row {
        spacing: 8
        Button {
            text: qsTr("Heute")
            onClicked: state.today()
        }
        Button {
            objectName: "applyButton"
            text: qsTr("Übernehmen")
            highlighted: true
            onClicked: picker.pick(state.date)
        }
    }
}
