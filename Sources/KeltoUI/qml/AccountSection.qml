import QtQuick
import KeltoUI

// The profile of the account pane: signed in, the address with deleting the account and signing
// this computer out; signed out, the way to sign in. The sign-in and deletion sheets open from the
// account state's flags. Keeps no state of its own: everything is read from `zenth`.
SettingsSection {
    id: section
    property ZenthState zenth
    readonly property bool signedIn: zenth !== null && zenth.hasAccount

    header: qsTr("Profil")
    anchorId: "account.profile"

    SettingsRow {
        objectName: "signedInRow"
        visible: section.signedIn
        label: qsTr("Angemeldet als")
        TextEdit {
            objectName: "accountEmail"
            readOnly: true
            selectByMouse: true
            text: section.zenth && section.zenth.accountEmail.length > 0 ? section.zenth.accountEmail : "\u2013"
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
        visible: section.signedIn
        Row {
            anchors.right: parent.right
            spacing: 8
            RowButton {
                objectName: "deleteAccount"
                visible: section.zenth !== null && section.zenth.accountEmail.length > 0
                text: qsTr("Konto löschen \u2026")
                onClicked: section.zenth.showDeleteAccount = true
            }
            RowButton {
                objectName: "signOut"
                destructive: true
                text: qsTr("Auf diesem Computer abmelden")
                onClicked: section.zenth.signOutOfAccount()
            }
        }
    }
    SettingsRow {
        objectName: "signedOutRow"
        visible: !section.signedIn
        label: qsTr("Nicht angemeldet")
        RowButton {
            objectName: "signIn"
            text: qsTr("Anmelden")
            onClicked: section.zenth.showSignIn = true
        }
    }
    SettingsRow {
        visible: !section.signedIn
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

    ZenthSignInSheet {
        zenth: section.zenth
    }
    ZenthDeleteAccountSheet {
        zenth: section.zenth
    }
}
