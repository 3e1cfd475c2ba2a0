import QtQuick
import KeltoUI

// A pane taller than the window, with one marked row far down: the search jump must scroll to it.
SettingsSection {
    header: "Viele Zeilen"
    Repeater {
        model: 40
        delegate: SettingsRow {
            required property int index
            objectName: "row" + index
            label: "Zeile " + index
            anchorId: index === 25 ? "general.farDown" : ""
        }
    }
}
