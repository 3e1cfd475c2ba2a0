import QtQuick
import KeltoUI

// One line of the live transcript: speaker and time above the words; provisional words quieter.
// A screen reader reads it as one list row.
Column {
    id: row
    property string name
    property string time
    property string line
    property bool own
    property bool provisional
    spacing: 2
    Accessible.role: Accessible.ListItem
    Accessible.name: (row.time.length > 0 ? row.name + " " + row.time : row.name) + ": " + row.line

    Row {
        spacing: 8
        Text {
            text: row.name
            textFormat: Text.PlainText
            font.pixelSize: 12
            font.weight: Font.DemiBold
            color: row.own ? Tokens.ink : Tokens.ribbon
        }
        Text { text: row.time; font: Fonts.typewriter(11); color: Tokens.graphite; visible: row.time.length > 0 }
    }
    Text {
        width: row.width
        text: row.line
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        color: row.provisional ? Tokens.graphite : Tokens.ink
    }
}
