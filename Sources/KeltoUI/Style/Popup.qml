import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A pop-up on the pop-up surface; modal ones dim what is behind them.
T.Popup {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding)
    padding: 12
    // Kept inside the window, as a pop-up cut at its edge hides what it says.
    margins: 8

    background: PopupSurface {}

    T.Overlay.modal: Rectangle { color: ControlLook.dim }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
