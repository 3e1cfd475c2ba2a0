import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// The account button at the foot of a window's sidebar: the user's name (or "Konto") and a panel
// with "Konto", "Einstellungen …", "Hilfe & Feedback" and whatever the owner places inside it.
// It reports only through its two requests; the help address opens in the browser.
T.AbstractButton {
    id: button
    property string ownName
    property string accountState
    property url helpAddress
    default property alias extra: extraColumn.data
    signal accountRequested
    signal settingsRequested

    implicitHeight: 32
    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: qsTr("Konto")
    Accessible.description: button.ownName
    onClicked: panel.open()

    background: Rectangle {
        radius: 8
        color: Tokens.withAlpha(Tokens.ink, button.down ? 0.09 : (button.hovered ? 0.045 : 0))
        border.width: button.visualFocus ? 2 : 0
        border.color: Tokens.ribbon
    }
    contentItem: Row {
        leftPadding: 8
        spacing: 8
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            name: "person.crop.circle"
            size: 18
            color: Tokens.graphite
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            width: button.width - 8 - 18 - 8 - 8
            text: button.ownName !== "" ? button.ownName : qsTr("Konto")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            color: Tokens.ink
        }
    }

    Popup {
        id: panel
        objectName: "accountPanel"
        y: -height - 4
        width: Math.max(button.width, 220)
        padding: 6
        background: PopupSurface {}
        contentItem: Column {
            spacing: 1
            Repeater {
                model: [
                    { key: "account", title: qsTr("Konto"), symbol: "person.crop.circle" },
                    { key: "settings", title: qsTr("Einstellungen …"), symbol: "gearshape" },
                    { key: "help", title: qsTr("Hilfe & Feedback"), symbol: "questionmark.circle" }
                ]
                delegate: PanelTextButton {
                    required property var modelData
                    width: panel.availableWidth
                    text: modelData.title
                    onClicked: {
                        panel.close()
                        if (modelData.key === "account") button.accountRequested()
                        else if (modelData.key === "settings") button.settingsRequested()
                        else Qt.openUrlExternally(button.helpAddress)
                    }
                }
            }
            Column {
                id: extraColumn
                width: panel.availableWidth
                spacing: 1
            }
        }
    }
    // The owner's entries close the panel too.
    function closePanel() { panel.close() }
}
