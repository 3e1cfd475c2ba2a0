import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.DictionaryViews

// The picker "Gilt für": all meetings, an area or a project of the library. It keeps no choice of
// its own: it shows `scopeId` and reports a pick through `picked`.
ComboBox {
    id: field
    required property QtObject library
    property string scopeId

    signal picked(string scopeId)

    Accessible.name: qsTr("Gilt für")
    model: DictionaryScopePicker { id: rows; library: field.library }
    textRole: "label"
    valueRole: "scopeId"
    currentIndex: rows.count, rows.indexOf(field.scopeId)
    displayText: currentIndex >= 0 ? rows.labelAt(currentIndex) : qsTr("Alle Meetings")
    onActivated: index => field.picked(rows.scopeIdAt(index))

    delegate: ItemDelegate {
        id: row
        required property int index
        required property string label
        required property bool dividerAbove
        width: field.popup ? field.popup.availableWidth : field.width
        highlighted: field.highlightedIndex === index
        topPadding: (dividerAbove ? 9 : 4) + 2
        Accessible.name: label
        contentItem: Text {
            text: row.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Tokens.ink
        }
        Rectangle {
            visible: row.dividerAbove
            x: 6
            y: 3
            width: parent.width - 12
            height: 1
            color: Tokens.line
        }
    }
}
