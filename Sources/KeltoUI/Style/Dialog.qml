import QtQuick
import QtQuick.Templates as T
import KeltoUI

// A dialog on the pop-up surface: the title in semibold ink above the content, the buttons below
// on the right.
T.Dialog {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            contentWidth + leftPadding + rightPadding,
                            implicitHeaderWidth,
                            implicitFooterWidth)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding
                             + (implicitHeaderHeight > 0 ? implicitHeaderHeight + spacing : 0)
                             + (implicitFooterHeight > 0 ? implicitFooterHeight + spacing : 0))
    padding: 18
    // Kept inside the window, as a pop-up cut at its edge hides what it says.
    margins: 8
    topPadding: 6
    palette.windowText: Tokens.ink
    palette.text: Tokens.ink

    background: PopupSurface { cornerRadius: 10 }

    header: Label {
        text: control.title
        visible: control.title
        elide: Label.ElideRight
        font.pixelSize: 15
        font.weight: Font.DemiBold
        padding: 18
        bottomPadding: 6
    }

    footer: DialogButtonBox {
        visible: count > 0
    }

    T.Overlay.modal: Rectangle { color: ControlLook.dim }
    T.Overlay.modeless: Rectangle { color: "transparent" }
}
