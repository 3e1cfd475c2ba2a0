import QtQuick
import KeltoUI

// The app lock in the general settings: the switch (on only after a confirmed check, off at once),
// the delay while the lock is on, the password prompt of a check started here, the footer and the
// text of a failed check.
SettingsSection {
    id: section
    property AppLock lock
    title: AppLockPolicy.sectionTitle

    KeltoSwitch {
        objectName: "lockSwitch"
        width: parent.width
        text: AppLockPolicy.switchTitle
        checked: section.lock.isEnabled
        enabled: !section.lock.isAuthenticating
        SettingsAnchor.id: "general.appLock"
        // Shows the lock's state, never the click: switching on waits for the check.
        onToggled: {
            const wanted = checked;
            checked = Qt.binding(() => section.lock.isEnabled);
            section.lock.setEnabled(wanted);
        }
    }
    PickerRow {
        objectName: "delay"
        visible: section.lock.isEnabled
        width: parent.width
        title: AppLockPolicy.delayTitle
        choices: AppLockPolicy.delayChoices
        value: section.lock.delay
        onPicked: value => section.lock.delay = value
    }
    AppLockPasswordField {
        objectName: "prompt"
        visible: section.lock.awaitingPassword && !section.lock.isLocked
        lock: section.lock
    }
    Text {
        objectName: "footer"
        width: parent.width
        text: AppLockPolicy.footer
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
    }
    Text {
        objectName: "failure"
        visible: section.lock.hasFailure && !section.lock.isLocked
        width: parent.width
        text: section.lock.failure
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: Tokens.graphite
    }
}
