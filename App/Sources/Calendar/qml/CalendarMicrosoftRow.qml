import QtQuick
import QtQuick.Controls
import KeltoUI

// The Microsoft 365 line of "Kalender": the connection's state with its button, and below it the
// consent help or the last problem. Reads and drives the lookup's MicrosoftCalendar only.
Column {
    id: block
    required property var microsoft
    property bool copiedConsent: false

    spacing: 6

    Item {
        width: parent.width
        implicitHeight: 26

        Row {
            anchors.left: parent.left
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Microsoft 365 / Outlook")
                textFormat: Text.PlainText
                font.pixelSize: 13
                color: Tokens.ink
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }

        Row {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8

            Note {
                objectName: "microsoftUnavailable"
                visible: !block.microsoft.isConfigured
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("folgt in einer der nächsten Versionen")
            }
            Note {
                objectName: "microsoftAccount"
                visible: block.microsoft.isConfigured && block.microsoft.isConnected
                anchors.verticalCenter: parent.verticalCenter
                text: block.microsoft.account.length > 0 ? block.microsoft.account : qsTr("verbunden")
            }
            RowButton {
                objectName: "microsoftDisconnect"
                visible: block.microsoft.isConfigured && block.microsoft.isConnected
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Trennen")
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Microsoft 365 trennen")
                onClicked: block.microsoft.disconnect()
            }
            BusyIndicator {
                visible: block.microsoft.isConfigured && !block.microsoft.isConnected && block.microsoft.isConnecting
                running: visible
                width: 16
                height: 16
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Animation
                Accessible.name: qsTr("Anmeldung im Browser läuft")
            }
            // A closed browser tab is invisible to us: the attempt can be given up here.
            RowButton {
                objectName: "microsoftCancel"
                visible: block.microsoft.isConfigured && !block.microsoft.isConnected && block.microsoft.isConnecting
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Abbrechen")
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Anmeldung abbrechen")
                onClicked: block.microsoft.cancelSignIn()
            }
            RowButton {
                objectName: "microsoftConnect"
                visible: block.microsoft.isConfigured && !block.microsoft.isConnected && !block.microsoft.isConnecting
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Mit Microsoft verbinden")
                Accessible.role: Accessible.Button
                Accessible.name: text
                onClicked: block.microsoft.connect()
            }
        }
    }

    Note {
        visible: block.microsoft.isConfigured && !block.microsoft.isConnected && block.microsoft.isConnecting
        width: parent.width
        text: qsTr("Die Anmeldung läuft im Browser. Danach geht es hier von selbst weiter.")
    }

    Row {
        objectName: "microsoftConsentHelp"
        visible: block.microsoft.needsAdminConsent
        width: parent.width
        spacing: 6
        Icon { id: building; name: "info.circle"; color: Tokens.graphite }
        Note {
            width: parent.width - building.width - parent.spacing
            text: qsTr("Deine Firma muss veskara_ einmal freigeben. Bei Microsoft 365 dürfen Mitarbeitende Kalenderzugriff oft nicht selbst erlauben. Schick deiner IT den Link unten. Bis zur Freigabe nutzt veskara_ die Kalender des Desktops, ICS-Links und den Fenstertitel.")
        }
    }
    Row {
        visible: block.microsoft.needsAdminConsent
        spacing: 8
        RowButton {
            objectName: "copyConsent"
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Link für deine IT kopieren")
            Accessible.role: Accessible.Button
            Accessible.name: text
            onClicked: {
                block.microsoft.copyAdminConsentMessage();
                block.copiedConsent = true;
            }
        }
        Note {
            visible: block.copiedConsent
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Kopiert, mit kurzer Erklärung für die IT.")
        }
    }
    Row {
        objectName: "microsoftProblem"
        visible: block.microsoft.problem.length > 0 && !block.microsoft.needsAdminConsent
        width: parent.width
        spacing: 6
        Icon { id: problemIcon; name: "exclamationmark.triangle"; color: Tokens.graphite }
        Note {
            width: parent.width - problemIcon.width - parent.spacing
            text: block.microsoft.problem
        }
    }

    component Note: Text {
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: Tokens.graphite
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
