import QtQuick
import QtQuick.Controls
import KeltoUI

// "Vorlage für Zusammenfassungen" of an area or project: "Standard" or one of the templates; the
// preset is checked. The choices are read when the owner menu opens.
Menu {
    id: menu
    required property var view
    property string scopeId
    property var options: []
    property string current

    function load(scopeId) {
        const read = menu.view.templateMenu(scopeId)
        menu.scopeId = scopeId
        // Each option knows the preset: nothing binds to the menu that may go first.
        menu.current = read.current
        menu.options = read.options.map((option) => Object.assign({ current: read.current }, option))
        let widest = 0
        for (let i = 0; i < menu.count; ++i)
            widest = Math.max(widest, menu.itemAt(i).implicitWidth)
        menu.width = Math.max(200, Math.min(360, widest + menu.leftPadding + menu.rightPadding))
    }

    title: qsTr("Vorlage für Zusammenfassungen")

    Instantiator {
        model: menu.options
        delegate: MenuItem {
            required property var modelData
            text: modelData.title
            checkable: true
            checked: modelData.value === modelData.current
            Accessible.name: modelData.title
            onTriggered: menu.view.chooseTemplate(menu.scopeId, modelData.value)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object)
        // Taken out only: the instantiator destroys its own objects.
        onObjectRemoved: (index, object) => {
            for (let i = 0; i < menu.count; ++i) {
                if (menu.itemAt(i) === object) {
                    menu.takeItem(i)
                    break
                }
            }
        }
    }
}
