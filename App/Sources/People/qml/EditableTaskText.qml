import QtQuick
import QtQuick.Controls
import KeltoUI

// A task's text that a click turns into a field: Return or leaving the field hands the draft to
// `committed`, Escape drops it. Tasks from the notes are read-only here.
Item {
    id: editable
    required property var task
    property bool editing: false
    signal committed(string draft)

    objectName: "editableTaskText"
    implicitWidth: editing ? field.implicitWidth : label.implicitWidth
    implicitHeight: editing ? field.implicitHeight : label.implicitHeight

    function begin() {
        if (!editable.task.editable) return
        field.text = editable.task.text
        editable.editing = true
        TextInputGuard.allowFocus()
        field.forceActiveFocus()
    }
    function commit() {
        if (!editable.editing) return
        editable.editing = false
        editable.committed(field.text)
    }

    Text {
        id: label
        objectName: "taskText"
        visible: !editable.editing
        width: parent.width
        text: editable.task.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 14
        font.strikeout: editable.task.done
        color: editable.task.done ? Tokens.graphite : Tokens.ink
        Accessible.role: Accessible.StaticText
        Accessible.name: text
        Accessible.description: editable.task.help
        HoverHandler { id: textHover }
        ToolTip.visible: textHover.hovered && !editable.editing
        ToolTip.text: editable.task.help
        TapHandler { onTapped: editable.begin() }
    }
    TextArea {
        id: field
        // Tab walks on to the next control (Shift+Tab back) instead of typing a tab.
        Keys.onTabPressed: event => field.nextItemInFocusChain(!(event.modifiers & Qt.ShiftModifier)).forceActiveFocus(Qt.TabFocusReason)
        Keys.onBacktabPressed: field.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
        objectName: "taskField"
        maximumLength: PasteBounds.line
        oneLine: true
        visible: editable.editing
        width: parent.width
        padding: 0
        background: null
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        font.pixelSize: 14
        color: Tokens.ink
        Accessible.name: qsTr("Aufgabe")
        Keys.onReturnPressed: editable.commit()
        Keys.onEnterPressed: editable.commit()
        Keys.onEscapePressed: editable.editing = false
        onActiveFocusChanged: if (!activeFocus && editable.editing) editable.commit()
    }
}
