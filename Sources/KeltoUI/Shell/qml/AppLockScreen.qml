import QtQuick
import KeltoUI

// The lock screen over covered content: the lock, "<brand> ist gesperrt", the unlock button (or the
// password prompt while a check waits for it) and the text of a failed check. `compact` is the small
// form of the menu-bar panel. Return presses the unlock button.
Rectangle {
    id: screen
    property AppLock lock
    property bool compact: false

    color: Tokens.paper
    implicitWidth: column.implicitWidth + 48
    implicitHeight: column.implicitHeight + 48
    activeFocusOnTab: true
    Accessible.role: Accessible.Pane
    Accessible.name: title.text

    // The keyboard to the password prompt while it is shown, else to the screen (Return unlocks).
    function takeFocus() {
        if (prompt.visible)
            prompt.focusField();
        else
            screen.forceActiveFocus();
    }

    // A check that ended (a wrong password, a cancel) takes its field away: when the field had
    // the keyboard, it comes back to the screen, where Return presses "Entsperren".
    Connections {
        target: screen.lock
        function onAwaitingPasswordChanged() {
            if (!screen.lock.awaitingPassword && prompt.hadKeyboard) {
                prompt.hadKeyboard = false;
                screen.forceActiveFocus();
            }
        }
    }

    Keys.onReturnPressed: if (unlock.visible && unlock.enabled) unlock.clicked()
    Keys.onEnterPressed: if (unlock.visible && unlock.enabled) unlock.clicked()

    // Takes no pointer input of its own, but no click reaches what lies beneath.
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        onPressed: mouse => { screen.forceActiveFocus(); }
    }

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.max(0, Math.min(screen.width - 48, screen.compact ? 260 : 360))
        spacing: screen.compact ? 10 : 16

        Icon {
            objectName: "symbol"
            anchors.horizontalCenter: parent.horizontalCenter
            name: "lock.fill"
            size: screen.compact ? 22 : 34
            color: Tokens.graphite
        }
        Text {
            id: title
            objectName: "title"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: AppLockPolicy.lockedTitle(Brand.display)
            textFormat: Text.PlainText
            font: Fonts.typewriter(screen.compact ? 15 : 20)
            color: Tokens.ink
        }
        InkCapsuleButton {
            id: unlock
            objectName: "unlock"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !screen.lock.awaitingPassword
            text: AppLockPolicy.unlockTitle
            symbol: AppLockPolicy.unlockSymbol
            enabled: !screen.lock.isAuthenticating
            onClicked: screen.lock.unlock()
        }
        AppLockPasswordField {
            id: prompt
            objectName: "prompt"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: screen.lock.awaitingPassword
            lock: screen.lock
            availableWidth: column.width
        }
        Text {
            objectName: "failure"
            width: parent.width
            visible: screen.lock.hasFailure
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: screen.lock.failure
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.graphite
            // Read out too: the prompt that was just answered has gone.
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
