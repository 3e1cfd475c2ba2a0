import QtQuick
import QtQuick.Controls
import KeltoUI

// A labelled text value that can be changed in place: the value (or the prompt) with a pencil
// button; editing shows a field with save and cancel. Return saves, Escape cancels. Saving trims
// the entry, emits `saved` with it and stores it in `value`.
Item {
    id: row
    property string title
    property string value
    property string prompt
    readonly property alias editing: editor.editing
    signal saved(string value)

    implicitWidth: titleText.implicitWidth + 24 + content.implicitWidth
    implicitHeight: Math.max(titleText.implicitHeight, content.implicitHeight)

    function save() {
        const text = editor.commit();
        // A caller that keeps the value stores it in onSaved and so keeps its binding to `value`;
        // writing first would cut that binding. Without such a caller the row keeps the text.
        row.saved(text);
        if (row.value !== text) row.value = text;
    }
    function cancel() {
        editor.cancel(row.value);
    }

    ValueEditor {
        id: editor
        // Every edit starts from the draft the editor was given, whatever the field held before.
        onEditingChanged: if (editing) {
            field.text = draft;
            field.forceActiveFocus();
        }
    }

    Text {
        id: titleText
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        text: row.title
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: Tokens.ink
    }

    Row {
        id: content
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        Text {
            id: display
            objectName: "display"
            visible: !editor.editing
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, Math.max(40, row.width - titleText.implicitWidth - 24 - 32))
            text: row.value.length > 0 ? row.value : row.prompt
            textFormat: Text.PlainText
            maximumLineCount: 1
            elide: Text.ElideMiddle
            font.pixelSize: 13
            color: row.value.length > 0 ? Tokens.ink : Tokens.graphite
        }
        IconButton {
            objectName: "edit"
            visible: !editor.editing
            anchors.verticalCenter: parent.verticalCenter
            symbol: "pencil"
            text: qsTr("Bearbeiten")
            // Several rows stand together: the name says which value it edits.
            Accessible.name: qsTr("Bearbeiten") + ": " + row.title
            onClicked: editor.begin(row.value)
        }
        TextField {
            id: field
            objectName: "field"
            visible: editor.editing
            anchors.verticalCenter: parent.verticalCenter
            width: Math.max(160, Math.min(320, row.width - titleText.implicitWidth - 24 - 64))
            onTextEdited: editor.draft = text
            placeholderText: row.prompt
            placeholderTextColor: Tokens.graphite
            horizontalAlignment: TextInput.AlignRight
            Accessible.name: row.title
            onAccepted: row.save()
            Keys.onEscapePressed: event => {
                row.cancel();
                event.accepted = true;
            }
        }
        IconButton {
            objectName: "save"
            visible: editor.editing
            anchors.verticalCenter: parent.verticalCenter
            symbol: "checkmark"
            text: qsTr("Sichern")
            onClicked: row.save()
        }
        IconButton {
            objectName: "cancel"
            visible: editor.editing
            anchors.verticalCenter: parent.verticalCenter
            symbol: "xmark"
            text: qsTr("Abbrechen")
            onClicked: row.cancel()
        }
    }
}
