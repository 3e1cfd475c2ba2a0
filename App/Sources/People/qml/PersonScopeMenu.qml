import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.People

// Assigns one person to whole areas and to single projects, one checkable item each. The caller
// decides the title ("Projekte" as a submenu, "Zuordnen" as the row's menu); the items reflect the
// database each time the menu opens.
Menu {
    id: menu
    property var library: null
    property string contactId
    // After every switch, whether its write worked or not.
    signal changed()
    title: qsTr("Projekte")

    onAboutToShow: menuItems.rebuild()

    PersonScopeMenuItems {
        id: menuItems
        library: menu.library
        contactId: menu.contactId
        onChanged: menu.changed()
    }

    Instantiator {
        model: menuItems
        delegate: MenuItem {
            required property int index
            required property string kind
            required property string label
            required property bool isChecked
            objectName: "scopeItem_" + kind
            text: label
            // An area's name heads its items; it is a label, not a choice.
            enabled: kind === "area" || kind === "project"
            checkable: enabled
            checked: isChecked
            font.weight: kind === "heading" ? Font.DemiBold : Font.Normal
            leftPadding: kind === "area" || kind === "project" ? 20 : 10
            onTriggered: menuItems.setMember(index, checked)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        onObjectRemoved: (index, object) => menu.removeItem(object)
    }
}
