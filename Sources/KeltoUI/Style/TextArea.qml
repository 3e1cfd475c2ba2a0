import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// Several lines of text: the colours of a text field. Without a background of its own it lies on
// what the view puts behind it; views that want a well set one.
T.TextArea {
    id: control

    implicitWidth: Math.max(contentWidth + leftPadding + rightPadding,
                            implicitBackgroundWidth + leftInset + rightInset,
                            placeholder.implicitWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(contentHeight + topPadding + bottomPadding,
                             implicitBackgroundHeight + topInset + bottomInset,
                             placeholder.implicitHeight + topPadding + bottomPadding)
    padding: 6
    leftPadding: padding + 4
    hoverEnabled: true
    palette.text: Tokens.ink
    color: enabled ? palette.text : Tokens.graphite
    selectionColor: ControlLook.selection
    selectedTextColor: Tokens.ink
    placeholderTextColor: Tokens.graphite
    // A long text's bound; a title or a task sets a line's and `oneLine` (tabs and breaks pasted
    // into it become spaces). A paste is cut to it before it arrives (PasteBounds); whatever else
    // brings more (a drop, an input method) is cut back here.
    property int maximumLength: PasteBounds.longText
    property bool oneLine: false
    onLengthChanged: if (length > maximumLength) PasteBounds.cutBack(control)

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
}
