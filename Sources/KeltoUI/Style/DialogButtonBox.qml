import QtQuick
import QtQuick.Templates as T
import KeltoUI

// The buttons of a dialog, on the right, on the dialog's own surface.
T.DialogButtonBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    contentWidth: contentItem.contentWidth
    spacing: 8
    padding: 18
    topPadding: 6
    alignment: Qt.AlignRight
    // Qt reads the box as a list of page tabs (a role it sets again whenever accessibility comes
    // on): the box stays out of the tree, and its buttons are read as the dialog's own.
    Accessible.ignored: true

    delegate: Button {}

    contentItem: ListView {
        implicitWidth: contentWidth
        model: control.contentModel
        spacing: control.spacing
        orientation: ListView.Horizontal
        boundsBehavior: Flickable.StopAtBounds
        snapMode: ListView.SnapToItem
    }

    background: Item { implicitHeight: 32 }
}
