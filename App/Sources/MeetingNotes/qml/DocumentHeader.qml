import QtQuick
import QtQuick.Controls
import KeltoUI

// The top of a meeting's notes document: the title (one to two lines, "Meeting" while empty), the
// meta line the host composes, and below it the rows the page adds there (`rows`: the tag
// organiser, attachments).
Column {
    id: header
    property string title
    property string meta
    property alias rows: rowsColumn.data
    signal titleEdited(string title)
    spacing: 6

    function walk(forward) {
        const next = titleField.nextItemInFocusChain(forward)
        if (next && next !== titleField) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
    }

    TextArea {
        id: titleField
        objectName: "titleField"
        width: header.width
        height: Math.min(implicitHeight, 2 * font.pixelSize * 1.25 + topPadding + bottomPadding)
        clip: true
        padding: 0
        text: header.title
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        maximumLength: PasteBounds.line
        oneLine: true
        font: Fonts.typewriter(26)
        color: Tokens.ink
        background: null
        inputMethodHints: Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        Accessible.role: Accessible.EditableText
        Accessible.name: qsTr("Titel")
        // A title is one line of text: Return ends the edit instead of breaking the line.
        Keys.onReturnPressed: event => { event.accepted = true; titleField.focus = false }
        Keys.onEnterPressed: event => { event.accepted = true; titleField.focus = false }
        // Tab walks on to the next control as from any field (Shift+Tab back); a title holds no tab.
        Keys.onTabPressed: event => header.walk(!(event.modifiers & Qt.ShiftModifier))
        Keys.onBacktabPressed: event => header.walk(false)
        onTextChanged: if (text !== header.title) header.titleEdited(text)
        // Only an empty title: a title of blanks is a title.
        Text {
            objectName: "titlePlaceholder"
            visible: titleField.text.length === 0
            text: qsTr("Meeting")
            textFormat: Text.PlainText
            font: titleField.font
            color: Tokens.graphite
        }
    }
    Text {
        objectName: "metaLine"
        visible: text.length > 0
        width: header.width
        text: header.meta
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: Fonts.typewriter(12)
        color: Tokens.graphite
    }
    Column {
        id: rowsColumn
        width: header.width
        spacing: 6
    }
}
