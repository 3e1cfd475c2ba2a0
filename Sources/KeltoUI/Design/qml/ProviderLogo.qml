import QtQuick
import KeltoUI

// A provider's logo from the module's resources in a size x size square; nothing, and no space,
// when the logo is missing or does not read as an image.
Image {
    id: logo
    property string name
    property real size: 13
    readonly property bool present: status === Image.Ready

    source: name.length > 0 ? Icons.logoSource(name, Tokens.ink) : ""
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    fillMode: Image.PreserveAspectFit
    visible: present
    width: present ? size : 0
    height: present ? size : 0
    Accessible.ignored: true
}
