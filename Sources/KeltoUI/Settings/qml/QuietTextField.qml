import QtQuick
import KeltoUI

// A one-line field without frame or background that never takes the keyboard focus by itself:
// a click, Tab or Shift+Tab, a change of `focusRequest`, or a second after its window first became active allows
// it (QuietFieldFocus). It shows `text` and reports every keystroke with `edited` (Escape reports
// the empty text, and passes on when there is none); the owner stores it, so `text` stays bound. Return runs `submitted`. No
// prediction or completion.
Item {
    id: root
    property string text
    property string placeholder
    property int focusRequest
    readonly property alias input: input
    // A line's bound; a field for a web address sets PasteBounds.link.
    property int maximumLength: PasteBounds.line
    readonly property alias focusAllowed: focus.focusAllowed
    signal edited(string text)
    signal submitted

    implicitWidth: 120
    implicitHeight: 20

    TextInput {
        id: input
        objectName: "input"
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        font.pixelSize: 13
        color: Tokens.ink
        selectionColor: Tokens.withAlpha(Tokens.ribbon, 0.35)
        selectedTextColor: Tokens.ink
        selectByMouse: true
        maximumLength: root.maximumLength
        // In the Tab order: a field reached with Tab or Shift+Tab is allowed the focus.
        activeFocusOnTab: true
        inputMethodHints: Qt.ImhNoAutoUppercase | Qt.ImhNoPredictiveText
        Accessible.role: Accessible.EditableText
        Accessible.name: root.placeholder
        // Stays bound: typing changes the text from inside, the owner's value follows, and outside
        // changes (the clear button) reach the field.
        text: root.text
        onTextEdited: root.edited(text)
        Keys.onReturnPressed: event => {
            root.submitted();
            event.accepted = true;
        }
        Keys.onEnterPressed: event => {
            root.submitted();
            event.accepted = true;
        }
        // Escape empties the field; in an empty field it is left to the window (which may close).
        Keys.onEscapePressed: event => {
            event.accepted = input.text.length > 0;
            if (event.accepted) root.edited("");
        }
    }
    Text {
        objectName: "placeholder"
        anchors.fill: input
        visible: input.text.length === 0 && input.preeditText.length === 0
        text: root.placeholder
        textFormat: Text.PlainText
        font: input.font
        color: Tokens.graphite
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        Accessible.ignored: true
    }

    QuietFieldFocus {
        id: focus
        field: input
        focusRequest: root.focusRequest
    }
}
