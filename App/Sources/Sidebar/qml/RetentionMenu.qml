import QtQuick
import QtQuick.Controls
import KeltoUI

// "Transkripte aufbewahren" of an area or project: the general period, never, or a fixed one;
// the current choice is checked.
Menu {
    id: menu
    required property var view
    property string scopeId
    property string current: "general"

    title: qsTr("Transkripte aufbewahren")

    // Each entry knows whether it is the current one: nothing in the items binds to the menu, which
    // goes first when the row that owns it is made anew.
    readonly property var entries: [
        { value: "general", title: qsTr("Wie allgemein") },
        { value: "-1", title: qsTr("Nie löschen") },
        { value: "30", title: qsTr("30 Tage") },
        { value: "90", title: qsTr("90 Tage") },
        { value: "365", title: qsTr("1 Jahr") }
    ].map((entry) => Object.assign({ checked: entry.value === menu.current }, entry))

    Instantiator {
        model: menu.entries
        delegate: MenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.checked
            onTriggered: menu.view.chooseRetention(menu.scopeId, modelData.value)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
