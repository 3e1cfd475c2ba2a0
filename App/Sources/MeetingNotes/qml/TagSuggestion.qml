import QtQuick
import QtQuick.Shapes
import KeltoUI

// An offered tag: "+", its colour dot and its name in a dashed capsule, to tell it from the tags
// already on the meeting.
Item {
    id: chip
    required property string name
    required property int colorIndex
    required property string help
    signal clicked()

    implicitWidth: row.implicitWidth + 16
    implicitHeight: row.implicitHeight + 6
    Accessible.role: Accessible.Button
    Accessible.name: help
    Accessible.onPressAction: chip.clicked()
    HoverTip { text: chip.help }

    Shape {
        anchors.fill: parent
        ShapePath {
            strokeColor: Tokens.withAlpha(Tokens.graphite, 0.6)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 2]
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            startX: chip.height / 2; startY: 0.5
            PathLine { x: chip.width - chip.height / 2; y: 0.5 }
            PathArc { x: chip.width - chip.height / 2; y: chip.height - 0.5; radiusX: chip.height / 2 - 0.5; radiusY: chip.height / 2 - 0.5 }
            PathLine { x: chip.height / 2; y: chip.height - 0.5 }
            PathArc { x: chip.height / 2; y: 0.5; radiusX: chip.height / 2 - 0.5; radiusY: chip.height / 2 - 0.5 }
        }
    }
    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        Text { text: "+"; font.pixelSize: 11; font.weight: Font.DemiBold; color: Tokens.graphite; anchors.verticalCenter: parent.verticalCenter }
        Rectangle {
            width: 7; height: 7; radius: 3.5
            color: TagPalette.color(chip.colorIndex, Tokens.dark)
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: chip.name
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    TapHandler { onTapped: chip.clicked() }
    HoverHandler { cursorShape: Qt.PointingHandCursor }
}
