import QtQuick
import KeltoUI

// The account button under a hairline; its panel also leads to the trash while it holds meetings.
// Signed out the button leads to the account settings, so the trash has a row of its own above it.
Item {
    id: footer
    required property var view
    required property var library
    property ZenthState zenth: null
    readonly property bool trashRowShown: !account.signedIn && footer.view.trashCount > 0
    implicitHeight: account.implicitHeight + 20 + (trashRowShown ? signedOutTrash.implicitHeight + 4 : 0)

    Rectangle {
        width: parent.width
        height: 0.5
        color: Tokens.line
    }
    AccountMenuRow {
        id: signedOutTrash
        objectName: "signedOutTrashEntry"
        visible: footer.trashRowShown
        x: 10
        y: 10
        width: parent.width - 20
        symbol: "trash"
        text: qsTr("Papierkorb (%1)").arg(footer.view.trashCount)
        Accessible.role: Accessible.Button
        onClicked: footer.library.select("trash")
    }
    AccountMenuButton {
        id: account
        objectName: "accountButton"
        x: 10
        y: footer.trashRowShown ? signedOutTrash.y + signedOutTrash.implicitHeight + 4 : 10
        width: parent.width - 20
        zenth: footer.zenth
        ownName: footer.view.selfName
        onAccountRequested: ShellCommands.openSettingsArea("account")
        onSettingsRequested: ShellCommands.openSettings()
        AccountMenuRow {
            objectName: "trashEntry"
            visible: footer.view.trashCount > 0
            width: parent ? parent.width : 0
            symbol: "trash"
            text: qsTr("Papierkorb (%1)").arg(footer.view.trashCount)
            onClicked: {
                account.closePanel()
                footer.library.select("trash")
            }
        }
    }
}
