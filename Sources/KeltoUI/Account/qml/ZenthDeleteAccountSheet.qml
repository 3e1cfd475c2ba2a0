import QtQuick
import QtQuick.Controls
import KeltoUI

// The account-deletion sheet of the account state: has a deletion code mailed, then deletes the
// account with it; the errors stay inside the sheet. It is open while `zenth.showDeleteAccount`
// holds and clears the flag when it closes.
ZenthSheetFrame {
    id: sheet
    property ZenthState zenth
    readonly property alias flow: flow
    readonly property bool askingCode: flow.step === ZenthDeleteAccountFlow.Code

    title: qsTr("Konto löschen")
    onAboutToShow: {
        flow.reset();
        codeField.text = "";
    }
    onClosed: flow.close()

    Connections {
        target: sheet.zenth
        function onShowDeleteAccountChanged() {
            if (sheet.zenth.showDeleteAccount)
                sheet.open();
            else
                sheet.close();
        }
    }
    Component.onCompleted: if (zenth && zenth.showDeleteAccount) open()

    ZenthDeleteAccountFlow {
        id: flow
        state: sheet.zenth
        onStepChanged: if (step === ZenthDeleteAccountFlow.Code) { TextInputGuard.allowFocus(); codeField.forceActiveFocus() }
    }

    contentItem: Column {
        spacing: 14

        Text {
            width: parent.width
            text: sheet.title
            textFormat: Text.PlainText
            font.pixelSize: 17
            font.weight: Font.DemiBold
            color: Tokens.ink
        }
        Text {
            objectName: "explanation"
            width: parent.width
            text: flow.explanation
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: Tokens.graphite
        }
        TextField {
            id: codeField
            objectName: "code"
            width: parent.width
            visible: sheet.askingCode
            placeholderText: qsTr("Code aus der E-Mail")
            placeholderTextColor: Tokens.graphite
            inputMethodHints: Qt.ImhDigitsOnly
            Accessible.name: qsTr("Code")
            onTextEdited: flow.code = text
            onAccepted: flow.deleteAccount()
        }
        ZenthProblemLine {
            objectName: "problem"
            width: parent.width
            text: flow.problem
        }
        Row {
            anchors.right: parent.right
            spacing: 8
            OutlineButton {
                objectName: "cancel"
                text: qsTr("Abbrechen")
                onClicked: sheet.close()
            }
            InkButton {
                objectName: "requestCode"
                visible: !sheet.askingCode
                enabled: flow.canRequestCode
                opacity: enabled ? 1 : 0.4
                text: qsTr("Code senden")
                onClicked: flow.requestCode()
            }
            TextButton {
                objectName: "delete"
                visible: sheet.askingCode
                enabled: flow.canDelete
                opacity: enabled ? 1 : 0.4
                textColor: "#ffffff"
                fillColor: Tokens.systemRedFill
                text: qsTr("Konto löschen")
                onClicked: flow.deleteAccount()
            }
        }
    }
}
