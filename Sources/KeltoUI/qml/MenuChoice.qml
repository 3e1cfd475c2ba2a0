import QtQuick
import QtQuick.Controls
import KeltoUI

// The items of a single-choice menu: one per option ({title, value}), the selected one with a
// checkmark. Put it inside a Menu and set `menu`; the owner keeps the selection.
Instantiator {
    id: choice
    property var options: []
    property var selected
    property Menu menu
    signal choose(var value)

    model: options
    delegate: MenuItem {
        required property var modelData
        text: modelData.title
        icon.source: modelData.value === choice.selected ? Icons.source("checkmark", Tokens.ink) : ""
        onTriggered: choice.choose(modelData.value)
    }
    onObjectAdded: (index, object) => choice.menu.insertItem(index, object)
    onObjectRemoved: (index, object) => choice.menu.removeItem(object)
}
