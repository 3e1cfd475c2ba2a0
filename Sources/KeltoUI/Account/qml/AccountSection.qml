import QtQuick
import KeltoUI

// The account pane: the local-mode note (signed out, when the host gives one), the profile, the
// account's devices (signed in, or while a device problem is pending) and the host's sync part.
// Signed in, the address with deleting the account and signing this computer out; signed out, the
// way to sign in. The sign-in and deletion sheets open from the account state's flags. Keeps no
// state of its own: everything is read from `zenth`.
Column {
    id: pane
    property ZenthState zenth
    // The sync controller; its section shows below the devices when the host gives one.
    property var sync: null
    property Component syncSection: null
    // The note for signed-out users of a product that works without an account; empty: none.
    property string localMode
    readonly property bool signedIn: zenth !== null && zenth.hasAccount

    width: parent ? parent.width : implicitWidth
    spacing: 22

    SettingsSection {
        objectName: "localModeSection"
        visible: !pane.signedIn && pane.localMode.length > 0
        SettingsRow {
            anchorId: "account.localMode"
            Column {
                width: parent.width
                topPadding: 4
                bottomPadding: 4
                spacing: 10
                Row {
                    spacing: 6
                    Icon { name: "laptopcomputer"; size: 15; color: Tokens.ink; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: qsTr("Lokaler Modus")
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                        color: Tokens.ink
                    }
                }
                Text {
                    width: parent.width
                    text: pane.localMode
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: 12
                    color: Tokens.graphite
                }
                InkButton {
                    objectName: "createAccount"
                    text: qsTr("Konto erstellen")
                    Accessible.role: Accessible.Button
                    Accessible.name: text
                    onClicked: pane.zenth.showSignIn = true
                }
            }
        }
    }

    SettingsSection {
        id: profile
        objectName: "profileSection"
        header: qsTr("Profil")
        anchorId: "account.profile"

        SettingsRow {
            objectName: "signedInRow"
            visible: pane.signedIn
            label: qsTr("Angemeldet als")
            TextEdit {
                objectName: "accountEmail"
                readOnly: true
                selectByMouse: true
                text: pane.zenth && pane.zenth.accountEmail.length > 0 ? pane.zenth.accountEmail : "\u2013"
                textFormat: TextEdit.PlainText
                font.pixelSize: 13
                color: Tokens.graphite
                selectionColor: Tokens.withAlpha(Tokens.ink, 0.2)
                selectedTextColor: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: qsTr("Angemeldet als %1").arg(text)
            }
        }
        SettingsRow {
            visible: pane.signedIn
            Row {
                anchors.right: parent.right
                spacing: 8
                RowButton {
                    objectName: "deleteAccount"
                    visible: pane.zenth !== null && pane.zenth.accountEmail.length > 0
                    text: qsTr("Konto löschen \u2026")
                    onClicked: pane.zenth.showDeleteAccount = true
                }
                RowButton {
                    objectName: "signOut"
                    destructive: true
                    text: qsTr("Auf diesem Computer abmelden")
                    onClicked: pane.zenth.signOutOfAccount()
                }
            }
        }
        SettingsRow {
            objectName: "signedOutRow"
            visible: !pane.signedIn
            label: qsTr("Nicht angemeldet")
            RowButton {
                objectName: "signIn"
                text: qsTr("Anmelden")
                onClicked: pane.zenth.showSignIn = true
            }
        }
        SettingsRow {
            visible: !pane.signedIn
            Text {
                objectName: "signInNote"
                width: parent.width
                text: qsTr("Zum Anmelden brauchst du nur deine E-Mail-Adresse und einen Code, den wir dir schicken. Ein Passwort gibt es nicht.")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: Tokens.graphite
            }
        }
    }

    // Created while shown, so that each showing loads the list afresh.
    Loader {
        objectName: "devicesLoader"
        width: pane.width
        active: pane.zenth !== null && (pane.signedIn || pane.zenth.deviceProblem.length > 0)
        visible: active
        sourceComponent: ZenthDevicesSection {
            zenth: pane.zenth
        }
    }

    Loader {
        width: pane.width
        active: pane.sync !== null && pane.syncSection !== null
        visible: active
        sourceComponent: pane.syncSection
    }

    ZenthSignInSheet {
        zenth: pane.zenth
    }
    ZenthDeleteAccountSheet {
        zenth: pane.zenth
    }
}
