import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// The account entry at the foot of a window's sidebar. Signed out, its face says "Anmelden" and a
// click asks for the account settings. Signed in, it shows the account and a click opens the
// panel above it: "Konto", "Einstellungen …", the owner's rows, "Hilfe & Feedback" and
// "Abmelden …", which asks once more before signing this computer out. The owner learns of the
// account and settings requests; the help address opens in the browser.
T.AbstractButton {
    id: button
    property ZenthState zenth
    property string ownName
    property url helpAddress: AccountEntries.defaultHelpAddress
    // Without settings the panel has no "Einstellungen …" row.
    property bool hasSettings: true
    default property alias extra: panelContent.extra
    readonly property bool signedIn: zenth !== null && zenth.hasAccount
    readonly property var model: AccountEntries.make(signedIn, ownName, zenth ? zenth.accountEmail : "")
    readonly property alias panelOpen: panel.opened
    readonly property bool confirming: confirmation.item !== null && confirmation.item.visible
    signal accountRequested
    signal settingsRequested

    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: signedIn ? Accessible.ButtonMenu : Accessible.Button
    Accessible.name: model.subtitle.length > 0 ? model.title + ", " + model.subtitle : model.title
    onClicked: {
        if (!signedIn)
            accountRequested()
        else if (panel.opened)
            panel.close()
        else
            panel.open()
    }
    onSignedInChanged: if (!signedIn) panel.close()

    background: null
    contentItem: AccountEntryLabel {
        id: face
        objectName: "accountFace"
        model: button.model
        chevron: button.signedIn
        hovering: button.hovered
        border.width: button.visualFocus ? 2 : 0
        border.color: Tokens.ribbon
    }

    Popup {
        id: panel
        objectName: "accountPanel"
        readonly property string title: qsTr("Konto")
        y: -height - 4
        padding: 0
        // A click on the button itself toggles the panel rather than closing and reopening it.
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        focus: true
        background: PopupSurface { color: Tokens.paper }
        contentItem: AccountMenuPanel {
            id: panelContent
            focus: true
            model: button.model
            hasSettings: button.hasSettings
            onCloseRequested: panel.close()
            onAccountRequested: button.accountRequested()
            onSettingsRequested: button.settingsRequested()
            onHelpRequested: ShellCommands.openExternal(button.helpAddress)
            onSignOutRequested: {
                if (!confirmation.item)
                    confirmation.setSource(Qt.resolvedUrl("SignOutConfirmation.qml"), { account: button })
                confirmation.item.open()
            }
            // Ctrl+, acts as "Einstellungen …" while the panel is open, before the window's own.
            Keys.onShortcutOverride: event => {
                if (button.hasSettings && event.key === Qt.Key_Comma && (event.modifiers & Qt.ControlModifier))
                    event.accepted = true
            }
            Keys.onPressed: event => {
                if (button.hasSettings && event.key === Qt.Key_Comma && (event.modifiers & Qt.ControlModifier)) {
                    event.accepted = true
                    panel.close()
                    button.settingsRequested()
                }
            }
        }
    }

    // Made when signing out is first asked for, by address: its types are loaded only then.
    Loader {
        id: confirmation
    }

    // The owner's rows close the panel too.
    function closePanel() { panel.close() }
}
