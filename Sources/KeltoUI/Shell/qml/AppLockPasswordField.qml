import QtQuick
import QtQuick.Controls
import KeltoUI

// The password prompt of a running identity check: Return hands the password to the lock, Escape
// or "Abbrechen" cancels the check. The field is emptied as soon as it has answered.
Row {
    id: prompt
    property AppLock lock
    // The width the row may take: the field gives way, so that the small panel's screen holds it.
    property real availableWidth: Infinity
    // Whether the field held the keyboard when it was last shown: kept as it hides, cleared when
    // the keyboard went elsewhere while it was shown.
    property bool hadKeyboard: false
    spacing: 8

    function submit() {
        const typed = field.text;
        field.clear();
        prompt.lock.submitPassword(typed);
    }
    // The prompt asks for the keyboard itself: the text input guard lets it.
    function focusField() {
        TextInputGuard.allowFocus();
        field.forceActiveFocus();
    }
    function cancel() {
        field.clear();
        prompt.lock.cancelPassword();
    }

    TextField {
        id: field
        objectName: "password"
        width: Math.max(80, Math.min(200, prompt.availableWidth - cancelButton.width - prompt.spacing))
        anchors.verticalCenter: parent.verticalCenter
        echoMode: TextInput.Password
        inputMethodHints: Qt.ImhHiddenText | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText
        placeholderText: qsTr("Passwort")
        placeholderTextColor: Tokens.graphite
        // Read by AccessibleTree, which names the field and reads it as its bullets.
        readonly property string passwordName: qsTr("Passwort")
        Accessible.description: AppLockPolicy.promptReason
        focus: prompt.visible
        onVisibleChanged: {
            field.clear();
            if (visible) prompt.focusField();
        }
        Component.onCompleted: if (visible) prompt.focusField()
        onActiveFocusChanged: if (activeFocus || field.visible) prompt.hadKeyboard = activeFocus
        onAccepted: prompt.submit()
        Keys.onEscapePressed: event => {
            prompt.cancel();
            event.accepted = true;
        }
    }
    OutlineButton {
        id: cancelButton
        objectName: "cancelPassword"
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("Abbrechen")
        onClicked: prompt.cancel()
    }
}
