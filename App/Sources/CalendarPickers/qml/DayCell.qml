import QtQuick
import QtQuick.Templates as T
import KeltoUI

// One day of the month grid: the number, the filled circle of a chosen day, the band of the days
// between the ends of a range and the ring of today. The whole 32 × 30 block takes the click.
Item {
    id: cell
    required property date date
    required property int dayNumber
    required property bool inMonth
    required property bool selected
    required property bool inBand
    required property bool isToday
    required property string label
    signal picked(date date)

    objectName: "dayCell"
    implicitHeight: 30

    T.AbstractButton {
        id: button
        anchors.centerIn: parent
        width: 32
        height: 30
        text: cell.label
        Accessible.role: Accessible.Button
        Accessible.name: cell.label
        Accessible.checkable: true
        Accessible.checked: cell.selected
        onClicked: cell.picked(cell.date)

        background: Item {
            Rectangle {
                objectName: "band"
                anchors.fill: parent
                visible: !cell.selected && cell.inBand
                color: Tokens.withAlpha(Tokens.ribbon, 0.14)
            }
            Rectangle {
                objectName: "selection"
                anchors.centerIn: parent
                width: 30
                height: 30
                radius: 15
                visible: cell.selected
                color: Tokens.ribbon
            }
        }
        contentItem: Item {
            Text {
                anchors.centerIn: parent
                text: cell.dayNumber
                textFormat: Text.PlainText
                font.pixelSize: 13
                font.weight: cell.selected ? Font.DemiBold : Font.Normal
                color: cell.selected ? "white" : cell.inMonth ? Tokens.ink : Tokens.withAlpha(Tokens.graphite, 0.55)
            }
            Rectangle {
                objectName: "todayRing"
                anchors.centerIn: parent
                width: 30
                height: 30
                radius: 15
                visible: cell.isToday && !cell.selected
                color: "transparent"
                border.width: 1
                border.color: Tokens.ribbon
            }
        }
    }
}
