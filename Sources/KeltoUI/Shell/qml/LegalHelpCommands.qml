import QtQuick
import QtQuick.Controls
import KeltoUI

// The Help menu's links to the maker's website, imprint and privacy statement: appended to
// `menu` after what it already holds (the standard help item), as a separator and one entry per
// link in the order "Website", "Impressum", "Datenschutz". Choosing one opens the address in the
// desktop's browser.
QtObject {
    id: commands
    property Menu menu

    readonly property Component separator: Component { MenuSeparator {} }
    readonly property Component entry: Component {
        MenuItem {
            property url url
            onTriggered: ShellCommands.openExternal(url)
        }
    }

    property Menu filled

    function fill() {
        if (!menu || menu === filled) return;
        filled = menu;
        menu.addItem(separator.createObject(menu.contentItem));
        for (const link of LegalLinks.links())
            menu.addItem(entry.createObject(menu.contentItem, { objectName: link.url.toString(), text: link.title, url: link.url }));
    }
    onMenuChanged: fill()
    Component.onCompleted: fill()
}
