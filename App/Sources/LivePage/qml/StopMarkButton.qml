import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The stop mark: a ribbon circle with a white square, as a plain button.
T.Button {
    id: control
    property real size: 22
    property string tip

    implicitWidth: size
    implicitHeight: size
    hoverEnabled: true
    Accessible.name: tip
    HoverTip { text: control.tip; visible: control.tip.length > 0 }
    contentItem: Item {
        Rectangle {
            anchors.centerIn: parent
            width: control.size * 0.82
            height: width
            radius: width / 2
            color: Tokens.ribbon
            opacity: control.down ? 0.8 : 1
            Rectangle { anchors.centerIn: parent; width: parent.width * 0.36; height: width; radius: 1.5; color: "white" }
        }
    }
}
