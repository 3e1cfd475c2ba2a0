import QtQuick
import KeltoUI

// The appearance choice of the design pane: "System", "Hell" or "Dunkel", stored under
// "appearance" and applied to every window at once. Marked "design.appearance" for the search.
SettingsSection {
    id: section

    AppearanceSetting { id: appearance }

    SettingsRow {
        label: qsTr("Erscheinungsbild")
        anchorId: "design.appearance"
        SegmentedPicker {
            objectName: "appearancePicker"
            label: qsTr("Erscheinungsbild")
            options: appearance.choices
            value: appearance.choice
            onChosen: choice => appearance.choose(choice)
        }
    }
}
