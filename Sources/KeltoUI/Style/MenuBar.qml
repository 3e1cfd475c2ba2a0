import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The window's menu bar: its entries in ink on the page's paper, a hairline below.
T.MenuBar {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    spacing: 2
    padding: 2

    delegate: MenuBarItem {}

    contentItem: Row {
        spacing: control.spacing
        Repeater { model: control.contentModel }
    }

    background: Rectangle {
        implicitHeight: 28
        color: Tokens.paper
        Rectangle {
            anchors { left: parent.left; right: parent.right; bottom: parent.bottom }
            height: 1
            color: Tokens.line
        }
    }
}
