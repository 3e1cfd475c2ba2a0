import QtQuick
import KeltoUI

// The app lock in the general settings: the switch (on only after a confirmed check, off at once),
// the delay while the lock is on, the password prompt of a check started here, the footer and the
// text of a failed check.
SettingsSection {
    id: section
    property AppLock lock
    header: AppLockPolicy.sectionTitle

    SettingsRow {
        anchorId: "general.appLock"
        KeltoSwitch {
            objectName: "lockSwitch"
            width: parent.width
            text: AppLockPolicy.switchTitle
            checked: section.lock.isEnabled
            enabled: !section.lock.isAuthenticating
            // Shows the lock's state, never the click: switching on waits for the check.
            onToggled: {
                const wanted = checked;
                checked = Qt.binding(() => section.lock.isEnabled);
                section.lock.setEnabled(wanted);
            }
        }
    }
    SettingsRow {
        visible: section.lock.isEnabled
        PickerRow {
            objectName: "delay"
            width: parent.width
            title: AppLockPolicy.delayTitle
            choices: AppLockPolicy.delayChoices
            value: section.lock.delay
            onPicked: value => section.lock.delay = value
        }
    }
    SettingsRow {
        visible: section.lock.awaitingPassword && !section.lock.isLocked
        AppLockPasswordField {
            objectName: "prompt"
            lock: section.lock
        }
    }
    SettingsRow {
        Text {
            objectName: "footer"
            width: parent.width
            text: AppLockPolicy.footer
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
        }
    }
    SettingsRow {
        visible: section.lock.hasFailure && !section.lock.isLocked
        Text {
            objectName: "failure"
            width: parent.width
            text: section.lock.failure
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: Tokens.graphite
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
