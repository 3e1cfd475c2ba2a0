import QtQuick
import KeltoUI

// A pane of an area whose real sections the tests do not need: one plain row.
SettingsSection {
    SettingsRow {
        label: "Platzhalter"
    }
}
