import QtQuick
import KeltoUI

// A tip over its parent, shown 0.35 s after the pointer entered and hidden at once when it
// leaves. Place it inside the control it explains; the text is shown as given. Without a text
// nothing is shown.
Item {
    id: tip
    property string text
    readonly property bool shown: delay.shown && tip.text.length > 0

    anchors.fill: parent

    HoverHandler { id: hover }
    HoverDelay {
        id: delay
        hovered: hover.hovered
    }
    Binding {
        target: tip.parent
        property: "z"
        value: tip.shown ? 10 : 0
    }
    function describeParent() {
        if (tip.parent) tip.parent.Accessible.description = tip.text;
    }
    onTextChanged: describeParent()
    Component.onCompleted: describeParent()

    Rectangle {
        id: bubble
        objectName: "bubble"
        anchors.horizontalCenter: parent.horizontalCenter
        y: -30
        width: label.implicitWidth + 16
        height: label.implicitHeight + 8
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.88)
        opacity: tip.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Text {
            id: label
            anchors.centerIn: parent
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.NoWrap
            font.pixelSize: 12
            font.weight: Font.Medium
            color: "white"
        }
    }
}
