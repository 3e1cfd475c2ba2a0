import QtQuick
import KeltoUI

// "Bildschirm" of a floating indicator, over a stored screen text that the caller holds
// (`storage`): built-in panel, primary screen, screen with the pointer, each connected screen by
// name, and a chosen screen that is not connected, marked so. `picked` reports the user's pick.
PickerRow {
    id: row
    property string storage
    title: qsTr("Bildschirm")
    value: storage
    choices: screens.choices
    onPicked: value => row.storage = value

    IndicatorScreenChoices {
        id: screens
        storage: row.storage
    }
}
