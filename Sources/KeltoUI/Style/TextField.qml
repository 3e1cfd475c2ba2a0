import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A one-line text input: ink text in a faint well with a hairline border, the accent colour around
// it while it has the focus; the placeholder in graphite.
T.TextField {
    id: control

    implicitWidth: implicitBackgroundWidth + leftInset + rightInset
                   || Math.max(contentWidth, placeholder.implicitWidth) + leftPadding + rightPadding
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             contentHeight + topPadding + bottomPadding,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 5
    leftPadding: 8
    rightPadding: 8
    hoverEnabled: true
    palette.text: Tokens.ink
    color: enabled ? palette.text : Tokens.graphite
    selectionColor: ControlLook.selection
    selectedTextColor: Tokens.ink
    placeholderTextColor: Tokens.graphite
    verticalAlignment: TextInput.AlignVCenter
    // A line's bound (a name, a title, a tag); fields for longer things set their own.
    maximumLength: PasteBounds.line

    PlaceholderText {
        id: placeholder
        x: control.leftPadding
        y: control.topPadding
        width: control.width - (control.leftPadding + control.rightPadding)
        height: control.height - (control.topPadding + control.bottomPadding)
        text: control.placeholderText
        font: control.font
        color: control.placeholderTextColor
        verticalAlignment: control.verticalAlignment
        visible: !control.length && !control.preeditText && (!control.activeFocus || control.horizontalAlignment !== Qt.AlignHCenter)
        elide: Text.ElideRight
        renderType: control.renderType
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 26
        radius: ControlLook.radius
        color: ControlLook.field
        border.width: control.activeFocus ? 2 : 1
        border.color: control.activeFocus ? ControlLook.focus
                      : control.hovered ? ControlLook.strongBorder : ControlLook.border
    }
}
