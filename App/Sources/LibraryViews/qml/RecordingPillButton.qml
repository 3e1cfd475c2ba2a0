import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The capsule button of the live page's recording capsule: white 13-point medium label, 18 points
// of space left and right and 10 above and below, on a capsule of `fill`; the whole capsule takes
// clicks. Pressed, it fades to 85 % and shrinks to 98 % in 0.12 s.
T.Button {
    id: pill
    property color fill

    font.pixelSize: 13
    font.weight: Font.Medium
    leftPadding: 18
    rightPadding: 18
    topPadding: 10
    bottomPadding: 10
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: down ? 0.85 : 1
    scale: down ? 0.98 : 1
    Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
    Behavior on scale { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }

    contentItem: Text {
        text: pill.text
        textFormat: Text.PlainText
        font: pill.font
        color: "white"
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: height / 2
        color: pill.fill
        FocusRing { shown: pill.visualFocus }
    }
}
