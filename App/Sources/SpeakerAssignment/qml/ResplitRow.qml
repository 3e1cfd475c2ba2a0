import QtQuick
import QtQuick.Controls
import KeltoUI
import Veskara.SpeakerAssignment

// "Neu trennen": separate the other side once more, on this machine or, after a consent
// question, with Soniox in the EU. Beside it how many voices were found when fewer than expected.
Row {
    id: row
    required property ResplitRowState state
    spacing: 8

    Text {
        objectName: "resplitInfo"
        anchors.verticalCenter: parent.verticalCenter
        visible: text.length > 0
        text: row.state.info
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Tokens.graphite
    }
    Text {
        id: menuButton
        objectName: "resplitMenu"
        anchors.verticalCenter: parent.verticalCenter
        enabled: row.state.menuEnabled
        text: qsTr("Neu trennen")
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: enabled ? Tokens.ink : Tokens.graphite
        opacity: enabled ? 1 : 0.6
        Accessible.role: Accessible.ButtonMenu
        Accessible.name: text
        Accessible.description: resplitTip.text
        Accessible.onPressAction: menu.popup(menuButton, 0, menuButton.height)
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: menu.popup(menuButton, 0, menuButton.height) }
        HoverTip { id: resplitTip; text: qsTr("Die Sprecher dieses Meetings neu trennen. Die bisherige Zuordnung der Gegenseite wird dabei zurückgesetzt.") }
    }

    Menu {
        id: menu
        objectName: "resplitChoices"
        MenuItem { text: qsTr("Auf diesem Mac"); enabled: false; font.pixelSize: 11 }
        MenuItem {
            objectName: "resplitAutomatic"
            text: qsTr("Automatisch")
            enabled: row.state.localEnabled
            onTriggered: row.state.separateAutomatically()
        }
        Menu {
            id: counts
            title: qsTr("Anzahl Personen auf der Gegenseite")
            enabled: row.state.localEnabled
            Repeater {
                model: [2, 3, 4, 5, 6, 7, 8]
                delegate: MenuItem {
                    required property int modelData
                    text: String(modelData)
                    Accessible.name: qsTr("%1 Personen").arg(modelData)
                    enabled: row.state.localEnabled
                    onTriggered: row.state.separateFor(modelData)
                }
            }
        }
        MenuSeparator {}
        MenuItem {
            objectName: "resplitSoniox"
            text: qsTr("Mit Soniox (EU) trennen …")
            enabled: row.state.sonioxEnabled
            onTriggered: row.state.askForSoniox()
        }
    }

    Dialog {
        id: consent
        objectName: "sonioxConsent"
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        width: 380
        visible: row.state.askSoniox
        title: qsTr("Meeting-Ton an Soniox schicken?")
        onRejected: row.state.cancelSoniox()
        onClosed: if (row.state.askSoniox) row.state.cancelSoniox()
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            font.pixelSize: 12
            color: Tokens.ink
            text: qsTr("Für die neue Trennung geht der Meeting-Ton dieses einen Meetings an Soniox in der EU. Soniox löscht Datei und Ergebnis direkt danach. Hol dafür das Einverständnis der Teilnehmenden ein. Die bisherige Zuordnung der Gegenseite wird zurückgesetzt.")
        }
        footer: DialogButtonBox {
            Button { text: qsTr("Abbrechen"); DialogButtonBox.buttonRole: DialogButtonBox.RejectRole }
            Button {
                objectName: "sonioxSend"
                text: qsTr("An Soniox (EU) schicken")
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: row.state.sendToSoniox()
            }
        }
    }
}
