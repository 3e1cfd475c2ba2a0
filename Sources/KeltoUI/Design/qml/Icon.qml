import QtQuick
import KeltoUI

// One icon of our set by symbol name, drawn in one colour at `size` points.
Image {
    id: icon
    property string name
    property color color: Tokens.ink
    property real size: 16

    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    source: name.length > 0 ? Icons.source(name, color) : ""
    Accessible.ignored: true
}
