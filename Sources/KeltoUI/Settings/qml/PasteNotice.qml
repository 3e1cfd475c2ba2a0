import QtQuick
import QtQuick.Controls
import KeltoUI

// The notice of a paste that was cut to the bound of its input (`target`): under the caret, in the
// window, read out as an alert; it takes no focus, goes after a while, on Escape or a press
// elsewhere. Made by PasteBounds for one showing; it goes when it closes.
Popup {
    id: notice
    required property Item target
    required property string text

    objectName: "pasteNotice"
    padding: 8
    focus: false
    modal: false
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    background: PopupSurface {}

    function show(atX, atY) {
        x = Math.max(4, Math.min(atX, parent.width - width - 4))
        y = Math.max(4, Math.min(atY + 4, parent.height - height - 4))
        open()
    }
    onClosed: notice.destroy()

    contentItem: Text {
        objectName: "pasteNoticeText"
        width: Math.min(implicitWidth, 360)
        text: notice.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 13
        color: Tokens.ink
        Accessible.role: Accessible.AlertMessage
        Accessible.name: text
    }

    Timer {
        running: notice.opened
        interval: 6000
        onTriggered: notice.close()
    }
}
