import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A menu on the pop-up surface: paper, a hairline border and a soft shadow.
T.Menu {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    margins: 0
    padding: 4
    overlap: 4

    delegate: MenuItem {}

    contentItem: ListView {
        implicitHeight: contentHeight
        model: control.contentModel
        interactive: Window.window
                     ? contentHeight + control.topPadding + control.bottomPadding > Window.window.height
                     : false
        clip: true
        currentIndex: control.currentIndex
        ScrollIndicator.vertical: ScrollIndicator {}
    }

    background: PopupSurface {
        implicitWidth: 200
        implicitHeight: 24
        cornerRadius: 8
    }

    T.Overlay.modal: Rectangle { color: ControlLook.dim }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
