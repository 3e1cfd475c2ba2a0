import QtQuick
import KeltoUI

// A section heading with optional content at its right end (place it as the label's children).
Item {
    id: label
    property string title
    default property alias trailing: trailingRow.data

    implicitHeight: Math.max(titleText.implicitHeight, trailingRow.implicitHeight) + 18 + 4
    Accessible.role: Accessible.Heading
    Accessible.name: label.title

    Text {
        id: titleText
        x: 10
        y: 18 + (parent.height - 22 - implicitHeight) / 2
        width: parent.width - 20 - trailingRow.width
        text: label.title
        textFormat: Text.PlainText
        elide: Text.ElideRight
        // A little smaller rather than cut where the trailing controls leave too little room.
        fontSizeMode: Text.HorizontalFit
        minimumPixelSize: 10
        font.pixelSize: 12
        font.weight: Font.DemiBold
        color: Tokens.graphite
    }
    Row {
        id: trailingRow
        anchors.right: parent.right
        anchors.rightMargin: 10
        y: 18 + (parent.height - 22 - height) / 2
        spacing: 6
    }
}
