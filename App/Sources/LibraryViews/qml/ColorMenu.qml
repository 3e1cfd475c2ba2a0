import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.LibraryViews

// The menu of the eight tag colours, "Keine" first when `allowsNone`. It does not know the
// current colour; `pick` gets the chosen index, or -1 for no colour.
Menu {
    id: menu
    property bool allowsNone
    signal pick(int index)

    title: qsTr("Farbe")

    Instantiator {
        model: menu.allowsNone ? [-1, 0, 1, 2, 3, 4, 5, 6, 7] : [0, 1, 2, 3, 4, 5, 6, 7]
        delegate: MenuItem {
            required property int modelData
            text: modelData < 0 ? qsTr("Keine") : TagPalette.names[modelData]
            icon.source: modelData < 0 ? "" : "image://tagswatch/" + modelData
            icon.color: "transparent"
            onTriggered: menu.pick(modelData)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
