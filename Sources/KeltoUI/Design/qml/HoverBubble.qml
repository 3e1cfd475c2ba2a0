import QtQuick

// The bubble of a HoverTip, made the first time its tip is wanted and kept from then on.
Rectangle {
    id: bubble
    required property Item tip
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
        text: bubble.tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        font.weight: Font.Medium
        color: "white"
    }
}
