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
        // Centred over its control, moved in where that would cut it at the window's edge or the
        // edge of a clipping view around it (the sidebar), and wrapped where it is wider than that.
        readonly property var room: {
            if (!tip.shown && opacity === 0) return ({ left: -1e6, width: 2e6 });
            let bound = tip.parent;
            while (bound && !bound.clip && bound.parent) bound = bound.parent;
            if (!bound) return ({ left: -1e6, width: 2e6 });
            return ({ left: tip.mapFromItem(bound, 0, 0).x + 4, width: bound.width - 8 });
        }
        x: Math.max(room.left, Math.min((tip.width - width) / 2, room.left + room.width - width))
        y: -Math.max(30, height + 6)
        width: label.width + 16
        height: label.implicitHeight + 8
        radius: 6
        color: Qt.rgba(0, 0, 0, 0.88)
        opacity: tip.shown ? 1 : 0
        visible: opacity > 0
        Behavior on opacity { NumberAnimation { duration: 120; easing.type: Easing.OutQuad } }
        Text {
            id: label
            anchors.centerIn: parent
            width: Math.min(implicitWidth, bubble.room.width - 16)
            text: tip.text
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            font.weight: Font.Medium
            color: "white"
        }
    }
}
