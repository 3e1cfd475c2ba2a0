import QtQuick
import QtQuick.Controls.impl
import QtQuick.Templates as T
import KeltoUI

// A choice of one: drawn like a button with a chevron; its list opens on paper, the current entry
// in semibold, the highlighted one on a faint ink fill.
T.ComboBox {
    id: control

    implicitWidth: Math.max(implicitBackgroundWidth + leftInset + rightInset,
                            implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(implicitBackgroundHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding,
                             implicitIndicatorHeight + topPadding + bottomPadding)
    padding: 5
    leftPadding: padding + 5 + (!control.mirrored || !indicator || !indicator.visible ? 0 : indicator.width + spacing)
    rightPadding: padding + 5 + (control.mirrored || !indicator || !indicator.visible ? 0 : indicator.width + spacing)
    spacing: 6
    hoverEnabled: true
    palette.buttonText: Tokens.ink
    palette.text: Tokens.ink

    delegate: MenuItem {
        width: ListView.view.width
        text: control.textRole ? (Array.isArray(control.model) ? modelData[control.textRole] : model[control.textRole]) : modelData
        font.weight: control.currentIndex === index ? Font.DemiBold : Font.Normal
        highlighted: control.highlightedIndex === index
        hoverEnabled: control.hoverEnabled
    }

    indicator: Icon {
        x: control.mirrored ? control.padding + 4 : control.width - width - control.padding - 4
        y: control.topPadding + (control.availableHeight - height) / 2
        name: "chevron.down"
        size: 12
        color: control.enabled ? Tokens.ink : Tokens.graphite
    }

    contentItem: T.TextField {
        text: control.editable ? control.editText : control.displayText
        enabled: control.editable
        autoScroll: control.editable
        readOnly: control.down
        inputMethodHints: control.inputMethodHints
        validator: control.validator
        selectByMouse: control.selectTextByMouse
        font: control.font
        color: !control.enabled ? Tokens.graphite : control.editable ? control.palette.text : control.palette.buttonText
        selectionColor: ControlLook.selection
        selectedTextColor: Tokens.ink
        verticalAlignment: Text.AlignVCenter
        // Named by the choice it shows (or the box's name while being typed into), never empty.
        Accessible.name: control.editable || control.displayText === "" ? control.Accessible.name : control.displayText
    }

    background: Rectangle {
        implicitWidth: 120
        implicitHeight: 26
        radius: ControlLook.radius
        visible: !control.flat || control.down || control.hovered
        color: control.editable ? ControlLook.field
               : control.down ? ControlLook.downFill
               : control.hovered ? ControlLook.hoverFill
               : ControlLook.fill
        border.width: control.visualFocus || control.activeFocus && control.editable ? 2 : 1
        border.color: control.visualFocus || control.activeFocus && control.editable ? ControlLook.focus : ControlLook.border
    }

    popup: T.Popup {
        // Read as a dialog, named as the box it belongs to.
        readonly property string title: control.Accessible.name || control.displayText
        y: control.height + 2
        width: control.width
        height: Math.min(contentItem.implicitHeight + topPadding + bottomPadding,
                         control.Window.height - topMargin - bottomMargin)
        topMargin: 6
        bottomMargin: 6
        padding: 4

        contentItem: ListView {
            clip: true
            implicitHeight: contentHeight
            model: control.delegateModel
            currentIndex: control.highlightedIndex
            highlightMoveDuration: 0
            T.ScrollBar.vertical: ScrollBar {}
        }

        background: PopupSurface {}
    }
}
