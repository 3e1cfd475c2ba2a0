import QtQuick
import KeltoUI

// The heading "Bereiche" with its button to a new area.
SectionLabel {
    id: heading
    required property var view
    title: qsTr("Bereiche")
    IconButton {
        objectName: "addArea"
        symbol: "plus"
        size: 20
        text: qsTr("Bereich anlegen, z. B. „Kunden“ oder „Privat“")
        onClicked: heading.view.newArea()
    }
}
