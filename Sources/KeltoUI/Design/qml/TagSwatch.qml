import QtQuick
import KeltoUI

// The 12-point swatch of a tag colour (light value in both appearances), for menus.
Image {
    property int colorIndex
    width: 12
    height: 12
    sourceSize: Qt.size(24, 24)
    source: "image://tagswatch/" + colorIndex
    Accessible.ignored: true
}
