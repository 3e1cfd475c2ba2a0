import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import KeltoUI

// The sign-in sheet of the account state: the e-mail address, then the mailed code; the errors
// stay inside the sheet. It is open while `zenth.showSignIn` holds; closing it clears the flag,
// and a successful sign-in clears it from the state.
ZenthSheetFrame {
    id: sheet
    property ZenthState zenth
    readonly property alias flow: flow
    readonly property bool askingCode: flow.step === ZenthSignInFlow.Code

    title: qsTr("Anmelden")
    onAboutToShow: {
        flow.reset();
        emailField.text = "";
        codeField.text = "";
    }
    // The sheet asks for its field: the application's guard lets this focus through.
    onOpened: { TextInputGuard.allowFocus(); emailField.forceActiveFocus() }
    onClosed: flow.close()

    Connections {
        target: sheet.zenth
        function onShowSignInChanged() {
            if (sheet.zenth.showSignIn)
                sheet.open();
            else
                sheet.close();
        }
    }
    Component.onCompleted: if (zenth && zenth.showSignIn) open()

    ZenthSignInFlow {
        id: flow
        state: sheet.zenth
        onStepChanged: {
            if (step === ZenthSignInFlow.Code) {
                codeField.text = "";
                TextInputGuard.allowFocus();
                codeField.forceActiveFocus();
            } else {
                TextInputGuard.allowFocus();
                emailField.forceActiveFocus();
            }
        }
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
            id: emailField
            objectName: "email"
            width: parent.width
            visible: !sheet.askingCode
            placeholderText: qsTr("E-Mail-Adresse")
            placeholderTextColor: Tokens.graphite
            inputMethodHints: Qt.ImhEmailCharactersOnly | Qt.ImhNoAutoUppercase
            Accessible.name: qsTr("E-Mail-Adresse")
            onTextEdited: flow.email = text
            onAccepted: flow.requestCode()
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
            onAccepted: flow.signIn()
        }
        ZenthProblemLine {
            objectName: "problem"
            width: parent.width
            text: flow.problem
        }
        T.Button {
            id: changeAddress
            objectName: "changeAddress"
            visible: sheet.askingCode
            implicitWidth: implicitContentWidth
            implicitHeight: implicitContentHeight
            padding: 0
            hoverEnabled: true
            text: qsTr("Andere Adresse verwenden")
            Accessible.name: text
            onClicked: flow.changeAddress()
            contentItem: Text {
                text: changeAddress.text
                textFormat: Text.PlainText
                font.pixelSize: 12
                font.underline: changeAddress.hovered
                color: Tokens.graphite
            }
            background: null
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
            InkButton {
                objectName: "signIn"
                visible: sheet.askingCode
                enabled: flow.canSignIn
                opacity: enabled ? 1 : 0.4
                text: qsTr("Anmelden")
                onClicked: flow.signIn()
            }
        }
        Rectangle {
            visible: !sheet.askingCode
            width: parent.width
            height: 1
            color: Tokens.line
        }
        OutlineButton {
            objectName: "apple"
            visible: !sheet.askingCode
            width: parent.width
            enabled: !flow.busy
            text: qsTr("Mit Apple im Browser anmelden")
            onClicked: flow.signInWithApple()
        }
    }
}
