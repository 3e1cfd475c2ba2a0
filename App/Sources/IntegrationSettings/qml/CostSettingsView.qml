import QtQuick
import KeltoUI
import Veskara.IntegrationSettings

// The section of the costs area: the ledger observed while shown, drawn by CostsView.
Column {
    id: pane
    readonly property alias costs: state
    width: parent ? parent.width : implicitWidth

    CostSettingsState { id: state }
    CostsView {
        width: pane.width
        costs: state
        embedded: false
    }
}
