import QtQuick
import KeltoUI

// A tip over its parent, shown 0.35 s after the pointer entered and hidden at once when it
// leaves. Place it inside the control it explains; the text is shown as given. Without a text
// nothing is shown.
Item {
    id: tip
    property string text
    readonly property bool shown: delay.shown && tip.text.length > 0
    // The bubble (HoverBubble), made when the pointer first enters a tip with a text: a window
    // holds many tips and few are ever shown. Made on entering, it is there when the delay is over
    // and fades in.
    property Item bubble: null
    readonly property bool wanted: hover.hovered && tip.text.length > 0

    anchors.fill: parent

    HoverHandler { id: hover }
    HoverDelay {
        id: delay
        hovered: hover.hovered
    }
    onWantedChanged: {
        if (wanted && !bubble)
            bubble = Qt.createComponent("HoverBubble.qml").createObject(tip, { tip: tip })
    }
    // Over its neighbours while shown.
    function raiseParent() {
        if (tip.parent) tip.parent.z = tip.shown ? 10 : 0;
    }
    onShownChanged: raiseParent()
    function describeParent() {
        if (tip.parent) tip.parent.Accessible.description = tip.text;
    }
    onTextChanged: describeParent()
    Component.onCompleted: {
        raiseParent();
        describeParent();
    }
}
