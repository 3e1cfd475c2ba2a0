import QtQuick
import KeltoUI

// The account popover's content, 270 points wide: the header, "Konto" and "Einstellungen …", the
// owner's rows with "Hilfe & Feedback", then "Abmelden …". Every row closes the panel before its
// own action; a click anywhere else in it only closes it.
Item {
    id: panel
    property var model: ({ title: "", initials: "", subtitle: "", email: "" })
    property bool hasSettings: true
    property alias extra: extraColumn.data
    signal accountRequested
    signal settingsRequested
    signal helpRequested
    signal signOutRequested
    signal closeRequested

    width: 270
    implicitWidth: 270
    implicitHeight: stack.implicitHeight

    TapHandler {
        onTapped: panel.closeRequested()
    }

    Column {
        id: stack
        width: panel.width

        AccountMenuHead {
            objectName: "accountHead"
            x: 14
            width: panel.width - 28
            topPadding: 14
            bottomPadding: 12
            model: panel.model
        }
        Divider {}
        Column {
            x: 6
            width: panel.width - 12
            topPadding: 6
            bottomPadding: 6
            spacing: 1
            AccountMenuRow {
                objectName: "accountRow"
                width: parent.width
                text: qsTr("Konto")
                symbol: "person.crop.circle"
                onClicked: { panel.closeRequested(); panel.accountRequested() }
            }
            AccountMenuRow {
                objectName: "settingsRow"
                visible: panel.hasSettings
                width: parent.width
                text: qsTr("Einstellungen \u2026")
                symbol: "gearshape"
                onClicked: { panel.closeRequested(); panel.settingsRequested() }
            }
        }
        Divider {}
        Column {
            x: 6
            width: panel.width - 12
            topPadding: 6
            bottomPadding: 6
            spacing: 1
            Column {
                id: extraColumn
                objectName: "extraRows"
                width: parent.width
                spacing: 1
            }
            AccountMenuRow {
                objectName: "helpRow"
                width: parent.width
                text: qsTr("Hilfe & Feedback")
                symbol: "questionmark.circle"
                onClicked: { panel.closeRequested(); panel.helpRequested() }
            }
        }
        Divider {}
        Item {
            width: panel.width
            height: signOutRow.height + 12
            AccountMenuRow {
                id: signOutRow
                objectName: "signOutRow"
                x: 6
                y: 6
                width: parent.width - 12
                text: qsTr("Abmelden \u2026")
                symbol: "rectangle.portrait.and.arrow.right"
                onClicked: { panel.closeRequested(); panel.signOutRequested() }
            }
        }
    }

    // A hairline of one device pixel: half a point vanishes on screens of scale 1.
    component Divider: Rectangle {
        objectName: "divider"
        width: panel.width
        height: 1
        color: Tokens.withAlpha(Tokens.ink, 0.12)
    }
}
