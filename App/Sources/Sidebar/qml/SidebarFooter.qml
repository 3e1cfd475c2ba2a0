import QtQuick
import KeltoUI

// The account button under a hairline; its panel also leads to the trash while it holds meetings.
// Signed out the button leads to the account settings, so the trash has a row of its own above it.
// A move to the trash that failed says so above both, until the next one succeeds.
Item {
    id: footer
    required property var view
    required property var library
    property ZenthState zenth: null
    readonly property bool trashRowShown: !account.signedIn && footer.view.trashCount > 0
    readonly property real errorHeight: trashError.visible ? trashError.implicitHeight + 8 : 0
    implicitHeight: account.implicitHeight + 20 + errorHeight
                    + (trashRowShown ? signedOutTrash.implicitHeight + 4 : 0)

    Rectangle {
        width: parent.width
        height: 0.5
        color: Tokens.line
    }
    Row {
        id: trashError
        objectName: "trashError"
        visible: footer.view.trashError.length > 0
        x: 16
        y: 10
        width: parent.width - 32
        spacing: 6
        Accessible.role: Accessible.AlertMessage
        Accessible.name: qsTr("Papierkorb: %1").arg(footer.view.trashError)

        Icon {
            name: "exclamationmark.triangle.fill"
            size: 12
            color: Tokens.systemRed
            y: 2
        }
        Text {
            objectName: "trashErrorText"
            width: trashError.width - 18
            text: footer.view.trashError
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.systemRed
            wrapMode: Text.Wrap
            maximumLineCount: 4
            elide: Text.ElideRight
        }
    }
    AccountMenuRow {
        id: signedOutTrash
        objectName: "signedOutTrashEntry"
        visible: footer.trashRowShown
        x: 10
        y: 10 + footer.errorHeight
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
        y: footer.trashRowShown ? signedOutTrash.y + signedOutTrash.implicitHeight + 4 : 10 + footer.errorHeight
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
