import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A thin overlay scroll bar in graphite, shown while the content moves or the pointer is on it.
T.ScrollBar {
    id: bar
    implicitWidth: 10
    padding: 2
    visible: size < 1
    minimumSize: 0.08

    contentItem: Rectangle {
        implicitWidth: 6
        radius: 3
        color: Tokens.graphite
        opacity: bar.active || bar.hovered ? 0.6 : 0
        Behavior on opacity { NumberAnimation { duration: 200 } }
    }
}
