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
        id: item
        required property var modelData
        text: modelData.title
        icon.source: modelData.value === choice.selected ? Icons.source("checkmark", Tokens.ink) : ""
        onTriggered: choice.choose(modelData.value)
        contentItem: Row {
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.text
                textFormat: Text.PlainText
                font: item.font
                color: Tokens.ink
            }
            Image {
                anchors.verticalCenter: parent.verticalCenter
                visible: item.icon.source.toString().length > 0
                source: item.icon.source
                width: 12
                height: 12
                sourceSize: Qt.size(24, 24)
            }
        }
    }
    onObjectAdded: (index, object) => choice.menu.insertItem(index, object)
    onObjectRemoved: (index, object) => choice.menu.removeItem(object)
}
