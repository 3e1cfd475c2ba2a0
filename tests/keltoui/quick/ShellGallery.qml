import QtQuick
import KeltoUI
import ShellTestKit

// The shell's views in their states, on paper; the program renders it light and then dark.
Rectangle {
    id: gallery
    width: 1000
    height: 820
    color: Tokens.paper

    property AppLock refused: ShellTestKit.makeLock(true)
    property AppLock asking: ShellTestKit.makeLock(true)
    property AppLock compactLock: ShellTestKit.makeLock(true)
    property AppLock settingsLock: ShellTestKit.makeLock(false)

    Component.onCompleted: {
        // A refused password, answered after its delay.
        refused.unlock();
        refused.submitPassword("x");
        ShellTestKit.answer("refused");
        ShellTestKit.advance(1000);
        // A check waiting for the password.
        asking.unlock();
        // The lock switched on in the settings.
        settingsLock.setEnabled(true);
        settingsLock.submitPassword("x");
        ShellTestKit.answer("confirmed");
        settingsLock.delay = 300;
        ShellTestKit.loginFailure = "Die Datei ist schreibgeschützt.";
        basics.item.showsAppearance = true;
    }

    Column {
        x: 20
        y: 20
        spacing: 12
        Rectangle {
            width: 440; height: 250; border.color: Tokens.line; color: "transparent"
            AppLockScreen { anchors.fill: parent; anchors.margins: 1; lock: gallery.refused }
        }
        Rectangle {
            width: 440; height: 250; border.color: Tokens.line; color: "transparent"
            AppLockScreen { anchors.fill: parent; anchors.margins: 1; lock: gallery.asking }
        }
        Rectangle {
            width: 300; height: 170; border.color: Tokens.line; color: "transparent"
            AppLockScreen { anchors.fill: parent; anchors.margins: 1; lock: gallery.compactLock; compact: true }
        }
    }
    Column {
        x: 480
        y: 20
        width: 500
        spacing: 16
        SenderNameSection {
            width: parent.width
            first: "Ada"
            note: "So heißt du in Transkripten, bei den Teilnehmenden und in Zusammenfassungen. Mit „Du“ unterschreiben Mails mit dem Vornamen."
        }
        Loader {
            id: basics
            width: parent.width
            sourceComponent: AppBasicsSection { width: basics.width; isBusy: true }
        }
        AppLockSection {
            width: parent.width
            lock: gallery.settingsLock
        }
    }
}
