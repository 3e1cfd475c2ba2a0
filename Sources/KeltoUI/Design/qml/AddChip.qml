import QtQuick
import QtQuick.Shapes
import QtQuick.Templates as T
import KeltoUI

// A dashed capsule that offers to add something; the title is shown as given.
T.Button {
    id: control
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    leftPadding: 9
    rightPadding: 9
    topPadding: 4
    bottomPadding: 4
    font.pixelSize: 13
    Accessible.name: text
    readonly property real capRadius: height / 2

    contentItem: Row {
        spacing: 4
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "plus"
            size: 10
            color: Tokens.graphite
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.text
            textFormat: Text.PlainText
            font: control.font
            color: Tokens.graphite
        }
    }
    background: Shape {
        ShapePath {
            strokeColor: Tokens.withAlpha(Tokens.graphite, 0.6)
            strokeWidth: 1
            fillColor: "transparent"
            strokeStyle: ShapePath.DashLine
            dashPattern: [3, 2]
            capStyle: ShapePath.FlatCap
            joinStyle: ShapePath.MiterJoin
            startX: control.capRadius
            startY: 0.5
            PathLine { x: control.width - control.capRadius; y: 0.5 }
            PathArc {
                x: control.width - control.capRadius
                y: control.height - 0.5
                radiusX: control.capRadius - 0.5
                radiusY: control.capRadius - 0.5
            }
            PathLine { x: control.capRadius; y: control.height - 0.5 }
            PathArc {
                x: control.capRadius
                y: 0.5
                radiusX: control.capRadius - 0.5
                radiusY: control.capRadius - 0.5
            }
        }
    }
}
