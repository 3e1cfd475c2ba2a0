import QtQuick
import KeltoUI

// Made by SidebarRow the first time it shows it, for that row.
// Area rows only.
Item {
    id: chevron
    required property Item row
    objectName: "chevron"
    visible: row.disclosure >= 0
    width: 12
    height: 16
    anchors.verticalCenter: parent.verticalCenter
    Accessible.role: Accessible.Button
    Accessible.name: row.disclosure === 1 ? qsTr("Projekte einklappen") : qsTr("Projekte ausklappen")
    Accessible.ignored: !visible
    Accessible.onPressAction: row.disclosureToggled()
    Icon {
        anchors.centerIn: parent
        name: "chevron.right"
        size: 10
        color: Tokens.graphite
        rotation: chevron.row.disclosure === 1 ? 90 : 0
    }
    MouseArea {
        anchors.fill: parent
        anchors.margins: -4
        onClicked: chevron.row.disclosureToggled()
    }
    HoverTip { text: chevron.Accessible.name }
}
