import QtQuick
import QtQuick.Controls
import KeltoUI

// A filter menu's button: titled with the current choice, as wide as its title, never cut; a
// click opens `menu` under it.
Button {
    id: button
    required property Menu menu
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    font.pixelSize: 13
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: text
    onClicked: menu.popup(button, 0, button.height)
}
