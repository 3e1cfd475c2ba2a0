import QtQuick
import QtQuick.Controls
import KeltoUI

// The frame the account sheets share: a modal card on paper in the middle of the window, over a
// dimmed window. Escape closes it.
Popup {
    id: frame
    property string title

    modal: true
    focus: true
    closePolicy: Popup.CloseOnEscape
    anchors.centerIn: Overlay.overlay
    width: 400
    padding: 24

    background: Rectangle {
        color: Tokens.paper
        radius: 12
        border.width: 1
        border.color: Tokens.line
    }
    Overlay.modal: Rectangle {
        color: Tokens.withAlpha("#000000", Tokens.dark ? 0.45 : 0.25)
    }
}
